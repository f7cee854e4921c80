/*
 * Holds the state behind the settings view: it reads the stored options once at construction,
 * keeps them in fields, and announces changes through changed(). The setters for simple options
 * update the field, redraw, then start the write without waiting for it. Language, PIN and tray
 * state are not copied here but read from their services on each call. Each redraw also leads to a
 * deferred check of the auto-direct choice. Loading is asynchronous, so the fields hold their
 * defaults until loadFinished().
 */
#include "app/features/settings/settings_screen_state.h"

#include "app/localization/app_localizations.h"
#include "app/models/log_categories.h"
#include "app/models/signal_wait.h"
#include "app/monitoring/alert_history_retention.h"
#include "app/monitoring/unread_reminder.h"
#include "app/platform/biometric_authenticator.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/language_provider.h"
#include "app/providers/pin_provider.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/navigator.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"

#include <QTimer>

namespace nubrela {

SettingsScreenState::SettingsScreenState(ScreenContext &context, QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_authenticator(context.services.platform().biometric) {
    Services &services = m_ctx.services;
    m_controlRoom = new ControlRoomSettingsState(services.preferences(), services.secureStore(), this);
    connect(&services.language(), &LanguageProvider::changed, this, &SettingsScreenState::redraw);
    connect(&services.pins(), &PinProvider::changed, this, &SettingsScreenState::redraw);
    // The new list is announced before the redraw, so the view can refresh its entries before it
    // reads the index that points into them.
    connect(&services.configurations(), &ConfigurationProvider::changed, this, [this] {
        Q_EMIT configurationsChanged();
        redraw();
    });
    // Not awaited, since a constructor cannot wait; loaded() is the way to learn that it has
    // finished.
    loadPrefsAndCapabilities();
}

QString SettingsScreenState::languageCode() const {
    return m_ctx.services.language().locale();
}

QStringList SettingsScreenState::languageChoices() {
    return AppLocalizations::supportedLanguages();
}

// The flag is tested first because loadFinished is emitted once per screen: waiting for it after
// the load would never end.
QCoro::Task<> SettingsScreenState::loaded() {
    if (m_prefsLoaded) co_return;
    co_await waitForSignal(this, &SettingsScreenState::loadFinished);
}

// Emits changed() on each call but queues at most one check. Three redraws in one turn of the
// event loop give three signals and one validation.
void SettingsScreenState::redraw() {
    Q_EMIT changed();
    if (m_validationScheduled) return;
    m_validationScheduled = true;
    // After the view has taken the new state in, so the check sees what the screen shows.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check runs, so a redraw made by the check itself can queue another
        // one.
        m_validationScheduled = false;
        validateAutoDirectSelection();
    });
}

void SettingsScreenState::writeBool(QString key, bool value) {
    m_ctx.services.preferences().writeBool(std::move(key), value);
}

void SettingsScreenState::writeText(QString key, QString value) {
    m_ctx.services.preferences().writeText(std::move(key), std::move(value));
}

void SettingsScreenState::notice(const QString &key) {
    m_ctx.dialogs.notice(m_ctx.services.tr(key), m_ctx.services.durations().noticeDuration);
}

// A check that throws is logged and reported as no biometrics, so callers need no handling of
// their own.
QCoro::Task<bool> SettingsScreenState::isBiometricAvailable() {
    try {
        co_return co_await m_authenticator.isDeviceSupported();
    } catch (...) {
        qCWarning(lcScreens).noquote() << "fingerprint reader check failed:" << currentExceptionText();
        co_return false;
    }
}

// Reads the preferences into locals before the wait and assigns the fields together after it, so
// the view goes from the defaults to the loaded state in one redraw. An option never stored reads
// as false or as an empty id.
QCoro::Task<> SettingsScreenState::loadPrefsAndCapabilities() {
    const PreferencesStore &preferences = m_ctx.services.preferences();
    const bool autoHide = preferences.readBool(store_keys::autoHideWebControlsEnabled).value_or(false);
    const bool monitoring = preferences.readBool(store_keys::homeMonitoringEnabled).value_or(false);
    const bool biometricLogin = preferences.readBool(store_keys::biometricLoginEnabled).value_or(false);
    const bool autoDirect = preferences.readBool(store_keys::autoDirectAccessEnabled).value_or(false);
    const QString autoDirectId =
        preferences.readText(store_keys::autoDirectAccessConfigId).value_or(QString());
    const int reminderMinutes = int(UnreadReminder::intervalFromPreferences(preferences).count());
    const int historyDays = AlertHistoryRetention::keptDays(preferences);

    const StillShown self(this);
    // The write below comes before the test of self, so it must not go through m_ctx, which may be
    // gone with the screen by then.
    PreferencesStore &store = m_ctx.services.preferences();
    const bool available = co_await isBiometricAvailable();
    // A login the device can no longer give must not be asked for at the next start.
    if (!available && biometricLogin) co_await store.writeBool(store_keys::biometricLoginEnabled, false);
    if (!self) co_return;

    m_autoHideWebControls = autoHide;
    m_homeMonitoringEnabled = monitoring;
    m_biometricLoginEnabled = available && biometricLogin;
    m_autoDirectAccessEnabled = autoDirect;
    m_autoDirectConfigId = autoDirectId;
    m_unreadReminderMinutes = reminderMinutes;
    m_alertHistoryKeepDays = historyDays;
    m_biometricAvailable = available;
    // Set before the signals, so that a loaded() called from one of their handlers returns at
    // once.
    m_prefsLoaded = true;
    redraw();
    Q_EMIT loadFinished();
}

// A code without a shipped translation is ignored and the current language stays.
void SettingsScreenState::setLanguage(const QString &languageCode) {
    if (!AppLocalizations::isSupported(languageCode)) return;
    m_ctx.services.language().setLocale(languageCode);
    redraw();
}

void SettingsScreenState::setHomeMonitoringEnabled(bool on) {
    m_homeMonitoringEnabled = on;
    redraw();
    writeBool(store_keys::homeMonitoringEnabled, on);
}

void SettingsScreenState::setAutoHideWebControls(bool on) {
    m_autoHideWebControls = on;
    redraw();
    writeBool(store_keys::autoHideWebControlsEnabled, on);
}

void SettingsScreenState::back() {
    m_ctx.navigator.pop(this);
}

} // namespace nubrela
