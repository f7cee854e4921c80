/*
 * Hands out the application's shared stores and providers, each built on first request and then
 * kept, so that callers share one object. A getter that needs another store calls that store's
 * getter, which builds it first: alertTracking() leads to alertNotifications(), and that to
 * alertMutes(). What they are built from comes out of the platform services and durations given at
 * construction.
 */
#include "app/screens/services.h"

#include "app/monitoring/alert_history_retention.h"
#include "app/monitoring/alert_mutes.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/tray_presence.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/language_provider.h"
#include "app/providers/pin_provider.h"
#include "app/screens/translations.h"

namespace nubrela {

Services::Services(PlatformServices platform, Durations durations, QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_durations(durations) {}

// The shared stores go before the platform services they hold references to.
Services::~Services() = default;

ConfigurationProvider &Services::configurations() {
    if (!m_configurations)
        m_configurations =
            std::make_unique<ConfigurationProvider>(m_platform.secureStore, m_platform.preferences);
    return *m_configurations;
}

PinProvider &Services::pins() {
    if (!m_pins) m_pins = std::make_unique<PinProvider>(m_platform.secureStore);
    return *m_pins;
}

LanguageProvider &Services::language() {
    if (!m_language) m_language = std::make_unique<LanguageProvider>(m_platform.preferences);
    return *m_language;
}

Translations &Services::translations() {
    if (!m_translations) m_translations = std::make_unique<Translations>(language());
    return *m_translations;
}

QString Services::translateKey(const QString &key) {
    return translations().translate(key);
}

AlertNotifications &Services::alertNotifications() {
    if (!m_alertNotifications) {
        m_alertNotifications =
            std::make_unique<AlertNotifications>(m_platform.notifications, m_platform.badge);
        // Done inside the creation block, so the mutes are attached once, before any caller sees
        // the object. alertMutes() must not call back into this getter, as the two would then
        // depend on each other.
        m_alertNotifications->setMutes(&alertMutes());
    }
    return *m_alertNotifications;
}

TrayPresence &Services::trayPresence() {
    if (!m_trayPresence) {
        // The lambda looks a key up at the time of the call, so it gives the text of the language
        // then in use.
        m_trayPresence =
            std::make_unique<TrayPresence>(m_platform.preferences, m_platform.tray, m_platform.loginStartup,
                                           [this](const QString &key) { return translateKey(key); });
        // With the tray object as receiver, Qt drops the connection when that object is destroyed.
        connect(&translations(), &Translations::changed, m_trayPresence.get(), &TrayPresence::retranslate);
    }
    return *m_trayPresence;
}

AlertMutes &Services::alertMutes() {
    if (!m_alertMutes) m_alertMutes = std::make_unique<AlertMutes>(m_platform.preferences);
    return *m_alertMutes;
}

AlertTracking &Services::alertTracking() {
    if (!m_alertTracking) {
        m_alertTracking =
            std::make_unique<AlertTracking>(m_platform.preferences, alertNotifications(), m_durations);
        // The history is handed over as a pointer that may be null, as alertHistoryRetention()
        // allows for.
        m_alertTracking->setHistory(m_platform.alertHistory);
    }
    return *m_alertTracking;
}

// Returns null, on this and later calls, while the platform has no alert history, so callers must
// check the result.
AlertHistoryRetention *Services::alertHistoryRetention() {
    if (!m_historyRetention && m_platform.alertHistory)
        m_historyRetention = std::make_unique<AlertHistoryRetention>(*m_platform.alertHistory,
                                                                     m_platform.preferences, m_durations);
    return m_historyRetention.get();
}

} // namespace nubrela
