/*
 * Brings the monitor, the stored background list, the notification service and the badge in line
 * with the configuration list. scheduleAlertRuntimeSync compares a fingerprint of the list with
 * the last one and, when they differ, hands syncAlertRuntime to the after-frame hook. The
 * synchronisation then runs its steps in order, and a failure to store the list or to start
 * notifications is logged without stopping the later ones. Because this object can go while a step
 * is waiting, those steps work on local references and a guarded pointer.
 */
#include "app/monitoring/alert_runtime.h"

#include "app/models/json_text.h"
#include "app/models/log_categories.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/preferences_store.h"
#include "app/platform/secure_store.h"
#include "app/platform/store_keys.h"

#include <algorithm>
#include <array>

namespace nubrela {

AlertRuntime::AlertRuntime(StatusMonitor &monitor, AlertTracking &tracking, AlertNotifications &notifications,
                           SecureStore &secureStore, PreferencesStore &preferences, AfterFrameHook afterFrame,
                           QObject *parent)
    : QObject(parent)
    , m_monitor(&monitor)
    , m_tracking(tracking)
    , m_notifications(notifications)
    , m_secureStore(secureStore)
    , m_preferences(preferences)
    , m_afterFrame(std::move(afterFrame)) {}

QString AlertRuntime::buildAlertSyncFingerprint(const ConfigurationList &configs) {
    static constexpr std::array members{"id",
                                        "name",
                                        "url",
                                        "port",
                                        "username",
                                        "password",
                                        "useHttps",
                                        "enableWebServerAuth",
                                        "webServerUsername",
                                        "webServerPassword",
                                        "enableAlertNotifications"};
    Json fingerprint = Json::array();
    for (const Configuration &config : configs) {
        const Json record = config.toJson();
        Json entry = Json::object();
        // A change to a member outside the list leaves the fingerprint as it was and so causes no
        // synchronisation; at() throws if a listed member is absent from the record.
        for (const char *member : members) entry[member] = record.at(member);
        fingerprint.push_back(std::move(entry));
    }
    return compactJson(fingerprint);
}

void AlertRuntime::scheduleAlertRuntimeSync(const ConfigurationList &configs) {
    QString fingerprint = buildAlertSyncFingerprint(configs);
    // An empty list gives "[]", which differs from the initial empty string, so even a first call
    // without configurations synchronises.
    if (fingerprint == m_lastAlertSyncFingerprint) return;
    // Recorded before the hook runs, so further draws of the same list do not queue a second
    // synchronisation.
    m_lastAlertSyncFingerprint = std::move(fingerprint);
    // The list is captured by value because the caller's reference may be gone by the time the
    // frame has been drawn.
    m_afterFrame([self = QPointer(this), configs] {
        if (self) self->syncAlertRuntime(configs);
    });
}

QCoro::Task<> AlertRuntime::syncAlertRuntime(ConfigurationList configs) {
    const QPointer<AlertRuntime> self = this;
    const bool alertsWanted = std::any_of(configs.cbegin(), configs.cend(), [](const Configuration &c) {
        return c.enableAlertNotifications();
    });
    // Set before the first wait, so the monitor knows at once whether alerts are wanted.
    if (m_monitor) m_monitor->setAlertRuntimeActive(alertsWanted);

    // The stores, the tracking and the notifications live for the whole run; only `this` and the
    // monitor go with the screen.
    SecureStore &secureStore = m_secureStore;
    PreferencesStore &preferences = m_preferences;
    AlertTracking &tracking = m_tracking;
    AlertNotifications &notifications = m_notifications;

    try {
        const SecureStoreResult written =
            co_await secureStore.write(store_keys::backgroundAlertConfigs, encodeConfigurations(configs));
        // The old unprotected copy goes only once the protected one is in place.
        if (written.ok && preferences.readText(store_keys::backgroundAlertConfigs))
            co_await preferences.remove(store_keys::backgroundAlertConfigs);
    } catch (...) {
        // The badge and the polling timer do not depend on the stored copy, so the synchronisation
        // goes on.
        qCWarning(lcMonitoring).noquote() << "background list not stored:" << currentExceptionText();
    }

    if (alertsWanted) {
        try {
            co_await notifications.ensureNotificationsReady();
        } catch (...) {
            qCWarning(lcMonitoring).noquote() << "notifications not started:" << currentExceptionText();
        }
    }

    // Runs even when no system wants alerts: the count skips such systems, so the badge then goes
    // to 0.
    co_await notifications.updateAppBadgeCount(co_await tracking.getUnreadAlertsCountForConfigs(configs));
    if (!self) co_return;
    co_await configureBackgroundAlertPolling(alertsWanted);
    // Checked again after the wait, and the monitor separately, since either may have gone in the
    // meantime.
    if (self && self->m_monitor) self->m_monitor->refreshPollingTimer();
}

QCoro::Task<> AlertRuntime::configureBackgroundAlertPolling(bool /*alertsWanted*/) {
    co_return;
}

} // namespace nubrela
