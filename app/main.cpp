#include "app/main.h"

#include "app/features/common/secret_field_accessibility.h"
#include "app/features/console/web_console_screen_state.h"
#include "app/features/form/config_form_screen_state.h"
#include "app/features/history/alert_history_screen_state.h"
#include "app/features/home/home_screen_state.h"
#include "app/features/lock/pin_screen_state.h"
#include "app/features/lock/splash_screen_state.h"
#include "app/features/settings/settings_screen_state.h"
#include "app/monitoring/alert_history_retention.h"
#include "app/platform/notification_service.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/platform/tray_presence.h"
#include "app/providers/pin_provider.h"
#include "app/screens/translations.h"

namespace nubrela {

AppRoot::AppRoot(Durations durations, const Profile &profile, QObject *parent)
    : QObject(parent)
    , m_platform(std::make_unique<PlatformRegistry>(m_fileDialogs, profile))
    , m_services(std::make_unique<Services>(m_platform->services(), durations)) {
    // The language store is made with the application, so the first screen already comes up
    // in the stored language when it has been read by then.
    m_texts = std::make_unique<QmlTexts>(m_services->translations());
    // Before the window hears of a new language, so Qt's own texts are already in it then.
    m_toolkitTexts = std::make_unique<ToolkitTranslations>(m_services->translations());
    connect(&m_services->translations(), &Translations::changed, this, &AppRoot::languageChanged);
    m_screens = std::make_unique<ScreenFactory>(*m_services, m_navigator, m_dialogs);
    plugInScreens();

    TrayPresence &tray = m_services->trayPresence();
    connect(&tray, &TrayPresence::openRequested, this, &AppRoot::openWindow);
    connect(&tray, &TrayPresence::quitRequested, this, &AppRoot::quitWanted);
    m_services->platform().notifications.setActivationHandler([this] { openWindow(); });
}

// Screens go first: their states hold references to the services.
AppRoot::~AppRoot() {
    qDeleteAll(m_navigator.children());
    m_screens.reset();
    m_texts.reset();
    m_toolkitTexts.reset();
    m_services.reset();
}

QString AppRoot::languageCode() const {
    return m_services->translations().languageCode();
}

void AppRoot::start() {
    m_started = true;
    // After the window: the toolkit's own accessibility is in place, and the last one in is asked first.
    installSecretFieldAccessibility();
    if (AlertHistoryRetention *retention = m_services->alertHistoryRetention()) retention->start();
    m_screens->replaceAll(QStringLiteral("SplashScreen"));
}

bool AppRoot::closeKeepsRunning() {
    return m_services->trayPresence().closeKeepsRunning();
}

void AppRoot::windowHidden() {
    m_services->trayPresence().setWindowHidden(true);
}

void AppRoot::openWindow() {
    TrayPresence &tray = m_services->trayPresence();
    const bool wasHidden = tray.windowHidden();
    tray.setWindowHidden(false);
    // Whoever opens a window left alone in the tray meets the lock of a start, and then the home
    // screen. Without a lock the screens come back as they were left: the home screen that kept
    // watching shows its last statuses and counts at once. A window already in front is only raised.
    if (wasHidden && m_started) {
        const bool locked =
            m_services->pins().hasPin() ||
            m_services->preferences().readBool(store_keys::biometricLoginEnabled).value_or(false);
        if (locked) m_screens->replaceAll(QStringLiteral("SplashScreen"));
    }
    Q_EMIT windowWanted();
}

void AppRoot::plugInScreens() {
    m_screens->add(QStringLiteral("SplashScreen"),
                   [](ScreenContext &c, ScreenArgs) { return new SplashScreenState(c); });
    m_screens->add(QStringLiteral("PinScreen"),
                   [](ScreenContext &c, ScreenArgs) { return new PinScreenState(c); });
    m_screens->add(QStringLiteral("HomeScreen"), [](ScreenContext &c, ScreenArgs a) {
        return new HomeScreenState(c, std::move(a.configuration));
    });
    m_screens->add(QStringLiteral("ConfigFormScreen"), [](ScreenContext &c, ScreenArgs a) {
        return new ConfigFormScreenState(c, std::move(a.configuration));
    });
    m_screens->add(QStringLiteral("SettingsScreen"),
                   [](ScreenContext &c, ScreenArgs) { return new SettingsScreenState(c); });
    m_screens->add(QStringLiteral("AlertHistoryScreen"), [](ScreenContext &c, ScreenArgs a) {
        return new AlertHistoryScreenState(c, a.configuration ? a.configuration->id() : QString());
    });
    m_screens->add(QStringLiteral("WebConsoleScreen"), [](ScreenContext &c, ScreenArgs a) -> QObject * {
        if (!a.configuration) return nullptr;
        return new WebConsoleScreenState(c, std::move(*a.configuration),
                                         productWebConsoleScreenParts(c.services.durations()));
    });
    m_screens->addPreparation(QStringLiteral("WebConsoleScreen"),
                              productWebConsolePreparation(m_screens->context().services.durations()));
}

} // namespace nubrela
