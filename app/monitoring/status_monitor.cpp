#include "app/monitoring/status_monitor.h"

#include "app/models/log_categories.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/monitoring_cycle.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"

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
    , m_durations(durations) {
    m_redrawGathering.setSingleShot(true);
    m_redrawGathering.setInterval(m_durations.statusRedrawGathering);
    connect(&m_redrawGathering, &QTimer::timeout, this, &StatusMonitor::gatheringEnded);
    connect(&m_tracking, &AlertTracking::unreadChanged, this, &StatusMonitor::takeUnreadFromMemory);
}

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
    Q_EMIT changed();
    refreshPollingTimer();
    co_return;
}

void StatusMonitor::refreshPollingTimer() {
    if (m_followingRoom) {
        stopPolling();
        return;
    }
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
    Q_EMIT changed();
}

void StatusMonitor::setFollowingRoom(bool following) {
    if (m_followingRoom == following) return;
    m_followingRoom = following;
    refreshPollingTimer();
    Q_EMIT changed();
}

void StatusMonitor::commitFromRoom(StatusMap statuses, const QHash<QString, ProbeReason> &reasons,
                                   UnreadMap unread) {
    if (!m_followingRoom) return;
    m_configStatuses = std::move(statuses);
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it) m_probeReasons.set(it.key(), *it);
    m_unreadAlertsByConfig = std::move(unread);
    Q_EMIT changed();
}

void StatusMonitor::forgetConfiguration(const QString &configId) {
    m_configStatuses.remove(configId);
    m_probeReasons.forget(configId);
    m_unreadAlertsByConfig.remove(configId);
    Q_EMIT changed();
}

void StatusMonitor::setUnreadAlerts(const QString &configId, UnreadAlertList entries) {
    if (entries.isEmpty())
        m_unreadAlertsByConfig.remove(configId);
    else
        m_unreadAlertsByConfig.insert(configId, entries);
    Q_EMIT changed();
}

void StatusMonitor::commitAnsweredStatus(const QString &configId, const ProbeOutcome &probe) {
    // Following the room, its statuses are the ones shown.
    if (!statusMonitoringShown() || m_followingRoom) return;
    m_configStatuses.insert(configId, probe.status);
    m_probeReasons.record(configId, probe, QDateTime::currentDateTime());
    if (!m_redrawGathering.isActive()) m_redrawGathering.start();
}

// The list in memory is the one the bell shows: a locked or slow store must not keep a notified
// alert out of the count while its commit waits.
void StatusMonitor::takeUnreadFromMemory(const QString &configId) {
    if (m_followingRoom) return;
    const Configuration *config = m_configurations.find(configId);
    UnreadAlertList entries;
    if (config && config->enableAlertNotifications()) entries = m_tracking.unreadAlertsNow(configId);
    const auto shown = m_unreadAlertsByConfig.constFind(configId);
    if (shown == m_unreadAlertsByConfig.constEnd() ? entries.isEmpty() : *shown == entries) return;
    if (entries.isEmpty())
        m_unreadAlertsByConfig.remove(configId);
    else
        m_unreadAlertsByConfig.insert(configId, entries);
    m_badgeWaiting = true;
    if (!m_redrawGathering.isActive()) m_redrawGathering.start();
}

void StatusMonitor::gatheringEnded() {
    Q_EMIT changed();
    if (!m_badgeWaiting) return;
    m_badgeWaiting = false;
    m_notifications.updateAppBadgeCount(totalUnreadAlerts());
}

QCoro::Task<> StatusMonitor::pollAllOnce() {
    if (!(m_monitoringPrefLoaded || m_alertRuntimeActive) || m_isPolling || m_followingRoom) co_return;
    m_isPolling = true;

    // From the first wait on, `this` may be gone with the screen: the cycle then still finishes
    // its alert work through the process-wide services, but touches nothing of the screen.
    const QPointer<StatusMonitor> self = this;
    AlertNotifications &notifications = m_notifications;

    try {
        if (m_configurations.configurations().isEmpty()) {
            m_unreadAlertsByConfig.clear();
            Q_EMIT changed();
            co_await notifications.updateAppBadgeCount(0);
            if (self) self->m_isPolling = false;
            co_return;
        }

        // A status found after the screen has gone could never be shown: no probe then. Named, not
        // a temporary: GCC 12 destroys a temporary in a co_await expression twice.
        CycleRequest request{m_configurations,
                             m_tracking,
                             m_durations,
                             [self] { return self && self->statusMonitoringShown(); },
                             [&notifications](const QString &id) { return notifications.alertsHeldBack(id); },
                             [self](const QString &id, const ProbeOutcome &probe) {
                                 if (self) self->commitAnsweredStatus(id, probe);
                             },
                             m_asked};
        CycleOutcome outcome = co_await askEveryUnit(std::move(request));
        if (!self) co_return;
        // The room took over while the cycle ran: its view is the one shown.
        if (self->m_followingRoom) {
            self->m_isPolling = false;
            co_return;
        }
        if (!outcome.complete) {
            qCDebug(lcMonitoring) << "cycle dropped: the list of systems changed while it ran";
            self->m_isPolling = false;
            co_return;
        }

        // The statuses and unread lists are in already, each since its answer; this redraw and
        // badge take any still waiting. The lists are taken from memory, not from the cycle's
        // copies: an alert read since a system was asked stays read.
        self->m_redrawGathering.stop();
        self->m_badgeWaiting = false;
        UnreadMap newUnread;
        for (const Configuration &config : self->m_configurations.configurations()) {
            if (!config.enableAlertNotifications()) continue;
            UnreadAlertList entries = self->m_tracking.unreadAlertsNow(config.id());
            if (!entries.isEmpty()) newUnread.insert(config.id(), entries);
        }
        self->m_unreadAlertsByConfig = std::move(newUnread);
        const qint64 total = self->totalUnreadAlerts();
        Q_EMIT self->changed();

        co_await notifications.updateAppBadgeCount(total);
        // One beep however many systems had new alerts; none once the screen (and its player) is gone.
        if (outcome.foundNewAlerts && self) co_await self->m_beep.playAlertBeep();
        qCDebug(lcMonitoring).noquote()
            << QStringLiteral("cycle over %1 systems: %2 unread, new alerts: %3")
                   .arg(outcome.statuses.size())
                   .arg(total)
                   .arg(outcome.foundNewAlerts ? QStringLiteral("yes") : QStringLiteral("no"));
        if (self) self->m_isPolling = false;
    } catch (...) {
        // An operation of another part failed: this cycle ends here, uncommitted, and the next
        // tick starts afresh.
        qCWarning(lcMonitoring).noquote() << "cycle abandoned:" << currentExceptionText();
        if (self) self->m_isPolling = false;
    }
}

} // namespace nubrela
