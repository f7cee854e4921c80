#include "app/features/settings/settings_screen_state.h"

#include "app/models/log_categories.h"
#include "app/models/signal_wait.h"
#include "app/monitoring/alert_history_retention.h"
#include "app/monitoring/unread_reminder.h"
#include "app/platform/biometric_authenticator.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/platform/tray_presence.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/language_provider.h"
#include "app/providers/pin_provider.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/navigator.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"

#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <iterator>

namespace nubrela {

namespace {

constexpr int pinLength = 6;

// Runs on its own once started, so it completes even when the screen has closed meanwhile.
QCoro::Task<> writeAutoDirectPair(PreferencesStore &preferences, bool enabled, QString configId) {
    co_await preferences.writeBool(store_keys::autoDirectAccessEnabled, enabled);
    co_await preferences.writeText(store_keys::autoDirectAccessConfigId, configId);
}

bool isSixDigitPin(const QString &text) {
    if (text.size() != pinLength) return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace

SettingsScreenState::SettingsScreenState(ScreenContext &context, QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_authenticator(context.services.platform().biometric) {
    Services &services = m_ctx.services;
    m_controlRoom = new ControlRoomSettingsState(services.preferences(), services.secureStore(), this);
    connect(&services.language(), &LanguageProvider::changed, this, &SettingsScreenState::redraw);
    connect(&services.pins(), &PinProvider::changed, this, &SettingsScreenState::redraw);
    connect(&services.configurations(), &ConfigurationProvider::changed, this, [this] {
        emit configurationsChanged();
        redraw();
    });
    loadPrefsAndCapabilities();
}

QString SettingsScreenState::languageCode() const {
    return m_ctx.services.language().locale();
}

QVariantList SettingsScreenState::unreadReminderChoices() {
    QVariantList choices;
    for (const int minutes : UnreadReminder::choices) choices.append(minutes);
    return choices;
}

bool SettingsScreenState::hasPin() const {
    return m_ctx.services.pins().hasPin();
}

QVariantList SettingsScreenState::configOptions() const {
    QVariantList options;
    for (const Configuration &c : m_ctx.services.configurations().configurations())
        options.append(QVariantMap{{QStringLiteral("id"), c.id()}, {QStringLiteral("name"), c.name()}});
    return options;
}

int SettingsScreenState::autoDirectIndex() const {
    const ConfigurationList &list = m_ctx.services.configurations().configurations();
    if (list.isEmpty()) return -1;
    if (!m_autoDirectConfigId.isEmpty())
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].id() == m_autoDirectConfigId) return int(i);
    return 0;
}

bool SettingsScreenState::autoDirectSystemRowDimmed() const {
    return !(m_autoDirectAccessEnabled && !m_ctx.services.configurations().configurations().isEmpty());
}

bool SettingsScreenState::autoDirectSystemRowResponds() const {
    return m_prefsLoaded && !autoDirectSystemRowDimmed();
}

bool SettingsScreenState::hasConfiguration(const QString &id) const {
    for (const Configuration &c : m_ctx.services.configurations().configurations())
        if (c.id() == id) return true;
    return false;
}

QCoro::Task<> SettingsScreenState::loaded() {
    if (m_prefsLoaded) co_return;
    co_await waitForSignal(this, &SettingsScreenState::loadFinished);
}

void SettingsScreenState::redraw() {
    emit changed();
    if (m_validationScheduled) return;
    m_validationScheduled = true;
    // After the view has taken the new state in, so the check sees what the screen shows.
    QTimer::singleShot(0, this, [this] {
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

QCoro::Task<bool> SettingsScreenState::isBiometricAvailable() {
    try {
        co_return co_await m_authenticator.isDeviceSupported();
    } catch (...) {
        qCWarning(lcScreens).noquote() << "fingerprint reader check failed:" << currentExceptionText();
        co_return false;
    }
}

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
    m_prefsLoaded = true;
    redraw();
    emit loadFinished();
}

void SettingsScreenState::validateAutoDirectSelection() {
    const bool anyConfiguration = !m_ctx.services.configurations().configurations().isEmpty();
    const bool chosenSystemGone = anyConfiguration && m_autoDirectAccessEnabled &&
                                  !m_autoDirectConfigId.isEmpty() && !hasConfiguration(m_autoDirectConfigId);
    const bool nothingToOpen =
        !anyConfiguration && (m_autoDirectAccessEnabled || !m_autoDirectConfigId.isEmpty());
    if (chosenSystemGone || nothingToOpen) resetAutoDirect();
}

QCoro::Task<> SettingsScreenState::resetAutoDirect() {
    m_autoDirectAccessEnabled = false;
    m_autoDirectConfigId.clear();
    redraw();
    co_await writeAutoDirectPair(m_ctx.services.preferences(), false, QString());
}

void SettingsScreenState::setLanguage(const QString &languageCode) {
    if (languageCode != QLatin1String("it") && languageCode != QLatin1String("en")) return;
    m_ctx.services.language().setLocale(languageCode);
    redraw();
}

void SettingsScreenState::setHomeMonitoringEnabled(bool on) {
    m_homeMonitoringEnabled = on;
    redraw();
    writeBool(store_keys::homeMonitoringEnabled, on);
}

bool SettingsScreenState::keepWatchingEnabled() const {
    return m_ctx.services.trayPresence().keepWatching();
}

bool SettingsScreenState::keepWatchingAvailable() const {
    return m_ctx.services.trayPresence().trayAvailable();
}

bool SettingsScreenState::startAtLoginEnabled() const {
    return m_ctx.services.trayPresence().startAtLogin();
}

bool SettingsScreenState::startAtLoginAvailable() const {
    return m_ctx.services.trayPresence().startAtLoginAvailable();
}

void SettingsScreenState::setKeepWatching(bool on) {
    if (!keepWatchingAvailable()) return;
    m_ctx.services.trayPresence().setKeepWatching(on);
    redraw();
}

void SettingsScreenState::setStartAtLogin(bool on) {
    if (!m_ctx.services.trayPresence().setStartAtLogin(on)) notice(QStringLiteral("start_at_login_failed"));
    redraw();
}

void SettingsScreenState::setUnreadReminderMinutes(int minutes) {
    if (!unreadReminderChoices().contains(minutes)) return;
    m_unreadReminderMinutes = minutes;
    redraw();
    // Off is the absent value, as on a first start.
    if (minutes == 0)
        m_ctx.services.preferences().remove(store_keys::unreadReminderMinutes);
    else
        writeText(store_keys::unreadReminderMinutes, QString::number(minutes));
}

bool SettingsScreenState::alertHistoryAvailable() const {
    return m_ctx.services.alertHistory() != nullptr;
}

void SettingsScreenState::setAlertHistoryKeepDays(int days) {
    if (std::find(std::begin(AlertHistoryRetention::choices), std::end(AlertHistoryRetention::choices),
                  days) == std::end(AlertHistoryRetention::choices))
        return;
    m_alertHistoryKeepDays = days;
    redraw();
    applyHistoryKeep(days);
}

QCoro::Task<> SettingsScreenState::applyHistoryKeep(int days) {
    Services &services = m_ctx.services;
    const QString key = store_keys::alertHistoryKeep;
    const QString value = AlertHistoryRetention::storedValue(days);
    // The pass reads the stored choice, so it starts once the choice is stored; it goes on even
    // when the screen has closed meanwhile.
    co_await services.preferences().writeText(key, value);
    if (AlertHistoryRetention *retention = services.alertHistoryRetention()) retention->applyNow();
}

void SettingsScreenState::setAutoHideWebControls(bool on) {
    m_autoHideWebControls = on;
    redraw();
    writeBool(store_keys::autoHideWebControlsEnabled, on);
}

QCoro::Task<> SettingsScreenState::autoDirectAccessSwitched(bool on) {
    PreferencesStore &preferences = m_ctx.services.preferences();
    if (!on) {
        m_autoDirectAccessEnabled = false;
        m_autoDirectConfigId.clear();
        redraw();
        co_await writeAutoDirectPair(preferences, false, QString());
        co_return;
    }
    // The switch shows the stored choice until one has been made.
    redraw();
    if (m_ctx.services.configurations().configurations().isEmpty()) {
        notice(QStringLiteral("no_configs"));
        co_return;
    }

    const StillShown self(this);
    QString candidate = m_autoDirectConfigId;
    if (candidate.isEmpty()) {
        const std::optional<QString> picked = co_await showPickConfigDialog();
        if (!self || !picked || picked->isEmpty()) co_return;
        candidate = *picked;
    }
    if (!hasConfiguration(candidate)) {
        const std::optional<QString> picked = co_await showPickConfigDialog();
        if (!self || !picked || picked->isEmpty()) co_return;
        candidate = *picked;
    }
    m_autoDirectAccessEnabled = true;
    m_autoDirectConfigId = candidate;
    redraw();
    co_await writeAutoDirectPair(preferences, true, candidate);
}

QCoro::Task<std::optional<QString>> SettingsScreenState::showPickConfigDialog() {
    QList<PickOption> options;
    for (const Configuration &c : m_ctx.services.configurations().configurations())
        options.append({.id = c.id(), .label = c.name()});
    Services &services = m_ctx.services;
    co_return co_await m_ctx.dialogs.pick(services.tr(QStringLiteral("auto_direct_pick_system")), options,
                                          services.tr(QStringLiteral("cancel")));
}

void SettingsScreenState::setAutoDirectConfigId(const QString &id) {
    if (!hasConfiguration(id)) {
        redraw();
        return;
    }
    m_autoDirectConfigId = id;
    redraw();
    writeText(store_keys::autoDirectAccessConfigId, id);
}

QCoro::Task<> SettingsScreenState::biometricLoginSwitched(bool on) {
    if (!m_biometricAvailable) {
        redraw();
        co_return;
    }
    if (!on) {
        m_biometricLoginEnabled = false;
        redraw();
        writeBool(store_keys::biometricLoginEnabled, false);
        co_return;
    }
    // Off until the user has been recognised.
    redraw();
    const StillShown self(this);
    const bool available = co_await isBiometricAvailable();
    if (!self) co_return;
    if (!available) {
        notice(QStringLiteral("biometric_unavailable"));
        co_return;
    }
    bool authenticated = false;
    try {
        authenticated = co_await m_authenticator.authenticate(
            m_ctx.services.tr(QStringLiteral("biometric_enable_reason")), {});
    } catch (...) {
        qCWarning(lcScreens).noquote() << "fingerprint login failed:" << currentExceptionText();
        authenticated = false;
    }
    if (!self) co_return;
    if (!authenticated) {
        notice(QStringLiteral("biometric_auth_failed"));
        co_return;
    }
    m_biometricLoginEnabled = true;
    redraw();
    writeBool(store_keys::biometricLoginEnabled, true);
}

QCoro::Task<> SettingsScreenState::accessPinSwitched(bool on) {
    PinProvider &pins = m_ctx.services.pins();
    if (!on) {
        pins.removePin();
        co_return;
    }
    // The switch follows the stored PIN, so it shows off until one has been stored.
    redraw();
    const StillShown self(this);
    const std::optional<QString> entered = co_await showSetPinDialog();
    if (!self) co_return;
    if (!entered || !isSixDigitPin(*entered)) {
        redraw();
        co_return;
    }
    pins.setPin(*entered);
}

QCoro::Task<std::optional<QString>> SettingsScreenState::showSetPinDialog() {
    Services &services = m_ctx.services;
    co_return co_await m_ctx.dialogs.setPin(services.tr(QStringLiteral("set_pin")),
                                            services.tr(QStringLiteral("save")),
                                            services.tr(QStringLiteral("cancel")));
}

void SettingsScreenState::back() {
    m_ctx.navigator.pop(this);
}

} // namespace nubrela
