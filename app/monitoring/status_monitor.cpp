#include "app/monitoring/status_monitor.h"

#include "app/models/log_categories.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/service/unit_web_service.h"

namespace nubrela {

StatusMonitor::StatusMonitor(ConfigurationProvider &configurations, PreferencesStore &preferences,
                             AlertTracking &tracking, AlertNotifications &notifications, AlertBeep &beep,
                             Durations durations, QObject *parent)
    : QObject(parent)
    , m_configurations(configurations)
    , m_preferences(preferences)
    , m_tracking(tracking)
    , m_notifications(notifications)
    , m_beep(beep)
    , m_durations(durations) {}

StatusMonitor::~StatusMonitor() {
    stopPolling();
}

ConfigMonitorStatus StatusMonitor::shownStatus(const QString &configId) const {
    if (!statusMonitoringShown()) return ConfigMonitorStatus::unknown;
    return m_configStatuses.value(configId, ConfigMonitorStatus::unknown);
}

qsizetype StatusMonitor::unreadAlertsCount(const QString &configId) const {
    const auto it = m_unreadAlertsByConfig.constFind(configId);
    return it == m_unreadAlertsByConfig.constEnd() ? 0 : it->size();
}

qint64 StatusMonitor::totalUnreadAlerts() const {
    qint64 total = 0;
    for (const UnreadAlertList &entries : m_unreadAlertsByConfig) total += entries.size();
    return total;
}

QCoro::Task<> StatusMonitor::loadMonitoringPrefAndSetup() {
    // The store answers reads at once; a missing or unreadable value means monitoring is off.
    const bool enabled = m_preferences.readBool(store_keys::homeMonitoringEnabled).value_or(false);
    m_monitoringEnabled = enabled;
    m_monitoringPrefLoaded = true;
    emit changed();
    refreshPollingTimer();
    co_return;
}

void StatusMonitor::refreshPollingTimer() {
    if ((m_monitoringPrefLoaded && m_monitoringEnabled) || m_alertRuntimeActive)
        startPolling();
    else
        stopPolling();
}

void StatusMonitor::startPolling() {
    stopPolling();
    pollAllOnce();
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(m_durations.pollInterval);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { pollAllOnce(); });
    m_pollTimer->start();
}

void StatusMonitor::stopPolling() {
    delete m_pollTimer;
    m_pollTimer = nullptr;
}

void StatusMonitor::handleLifecycle(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::detached: stopPolling(); break;
    case AppLifecycleState::resumed: refreshPollingTimer(); break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused: break;
    }
}

void StatusMonitor::setAlertRuntimeActive(bool active) {
    m_alertRuntimeActive = active;
    emit changed();
}

void StatusMonitor::forgetConfiguration(const QString &configId) {
    m_configStatuses.remove(configId);
    m_probeReasons.forget(configId);
    m_unreadAlertsByConfig.remove(configId);
    emit changed();
}

void StatusMonitor::setUnreadAlerts(const QString &configId, UnreadAlertList entries) {
    if (entries.isEmpty())
        m_unreadAlertsByConfig.remove(configId);
    else
        m_unreadAlertsByConfig.insert(configId, std::move(entries));
    emit changed();
}

QCoro::Task<> StatusMonitor::pollAllOnce() {
    if (!(m_monitoringPrefLoaded || m_alertRuntimeActive) || m_isPolling) co_return;
    m_isPolling = true;

    // From the first wait on, `this` may be gone with the screen: the cycle then still finishes
    // its alert work through these process-wide services, but touches nothing of the screen.
    const QPointer<StatusMonitor> self = this;
    ConfigurationProvider &configurations = m_configurations;
    AlertTracking &tracking = m_tracking;
    AlertNotifications &notifications = m_notifications;
    const Durations durations = m_durations;

    try {
        const qsizetype length = configurations.configurations().size();
        if (length == 0) {
            m_unreadAlertsByConfig.clear();
            emit changed();
            co_await notifications.updateAppBadgeCount(0);
            if (self) self->m_isPolling = false;
            co_return;
        }

        StatusMap newStatuses = m_configStatuses;
        ProbeReasons newReasons = m_probeReasons;
        UnreadMap newUnread;
        bool foundNewAlerts = false;

        for (qsizetype index = 0;; ++index) {
            // A system added, removed or imported meanwhile ends the cycle without a commit; the
            // next tick starts a clean one over the new list.
            const ConfigurationList &list = configurations.configurations();
            if (list.size() != length) {
                qCDebug(lcMonitoring) << "cycle dropped: the list of systems changed while it ran";
                if (self) self->m_isPolling = false;
                co_return;
            }
            if (index == length) break;
            const Configuration config = list.at(index);

            // A status found after the screen has gone could never be shown: skip the probe.
            if (self && self->statusMonitoringShown()) {
                const ProbeOutcome probe = co_await probeOutcomeWithRetry(config, durations);
                newStatuses.insert(config.id(), probe.status);
                newReasons.record(config.id(), probe, QDateTime::currentDateTime());
            }
            if (!config.enableAlertNotifications()) continue;

            AlertPollResult result = co_await fetchRecentAlerts(config, durations);
            // A muted system's new alerts are kept like any others, but do not beep.
            if (co_await tracking.notifyOnlyNewAlertsForConfig(config, std::move(result)) > 0 &&
                !notifications.alertsHeldBack(config.id()))
                foundNewAlerts = true;
            UnreadAlertList unread = co_await tracking.loadUnreadAlerts(config.id());
            if (!unread.isEmpty()) newUnread.insert(config.id(), std::move(unread));
        }

        if (!self) co_return;
        if (self->statusMonitoringShown()) {
            self->m_configStatuses = std::move(newStatuses);
            self->m_probeReasons = std::move(newReasons);
        }
        qint64 total = 0;
        for (const UnreadAlertList &entries : newUnread) total += entries.size();
        self->m_unreadAlertsByConfig = std::move(newUnread);
        emit self->changed();

        co_await notifications.updateAppBadgeCount(total);
        // One beep however many systems had new alerts; none once the screen (and its player) is gone.
        if (foundNewAlerts && self) co_await self->m_beep.playAlertBeep();
        qCDebug(lcMonitoring).noquote()
            << QStringLiteral("cycle over %1 systems: %2 unread, new alerts: %3")
                   .arg(length)
                   .arg(total)
                   .arg(foundNewAlerts ? QStringLiteral("yes") : QStringLiteral("no"));
        if (self) self->m_isPolling = false;
    } catch (...) {
        // An operation of another part failed: this cycle ends here, uncommitted, and the next
        // tick starts afresh.
        qCWarning(lcMonitoring).noquote() << "cycle abandoned:" << currentExceptionText();
        if (self) self->m_isPolling = false;
    }
}

} // namespace nubrela
