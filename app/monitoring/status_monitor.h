#pragma once

#include "app/models/config_monitor_status.h"
#include "app/models/durations.h"
#include "app/monitoring/alert_signature.h"
#include "app/monitoring/app_lifecycle.h"
#include "app/monitoring/probe_reasons.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace nubrela {

class AlertBeep;
class AlertNotifications;
class AlertTracking;
class ConfigurationProvider;
class PreferencesStore;

// The home screen's status monitor: it works through all systems in cycles, probing their status
// while status monitoring is on and fetching the alerts of those with alert notifications on.
// Statuses are committed as their units answer, and the unread lists as the tracking takes their
// alerts in (or they are read), whatever the store does with the commit; both are gathered into at
// most one redraw (and one badge update) per durations.statusRedrawGathering. The beep waits for
// the cycle's end.
//
// The home screen's state owns it (as a child, or by value) and it lives exactly as long as that
// screen: its own existence is the "screen still shown" check after every wait. A cycle under way
// when it goes finishes its notifications and stored alert updates through the process-wide
// services, and then ends without committing anything. The provider, the preferences store, the
// tracking and the notifications must outlive every cycle (they live for the whole run); the beep
// belongs to the screen, like the monitor.
class StatusMonitor : public QObject {
    Q_OBJECT
public:
    using StatusMap = QHash<QString, ConfigMonitorStatus>;
    using UnreadMap = QHash<QString, UnreadAlertList>;

    StatusMonitor(ConfigurationProvider &configurations, PreferencesStore &preferences,
                  AlertTracking &tracking, AlertNotifications &notifications, AlertBeep &beep,
                  Durations durations = {}, QObject *parent = nullptr);
    ~StatusMonitor() override;

    // --- what the cards are drawn from
    bool monitoringEnabled() const { return m_monitoringEnabled; }
    bool monitoringPrefLoaded() const { return m_monitoringPrefLoaded; }
    // The card's monitoring flag: the option is on and has been read.
    // While a control room is followed, statuses come from its watcher and are always shown.
    bool statusMonitoringShown() const {
        return m_followingRoom || (m_monitoringEnabled && m_monitoringPrefLoaded);
    }
    // unknown whenever statuses are not shown, or the system has no committed status.
    ConfigMonitorStatus shownStatus(const QString &configId) const;
    qsizetype unreadAlertsCount(const QString &configId) const;
    qint64 totalUnreadAlerts() const;
    const StatusMap &configStatuses() const { return m_configStatuses; }
    const UnreadMap &unreadAlertsByConfig() const { return m_unreadAlertsByConfig; }
    // Why each system's committed status is what it is, and when it last answered "enabled".
    const ProbeReasons &probeReasons() const { return m_probeReasons; }
    bool isPolling() const { return m_isPolling; }
    bool isPollTimerActive() const { return m_pollTimer != nullptr; }
    bool alertRuntimeActive() const { return m_alertRuntimeActive; }

    // --- operations
    // Reads "home_monitoring_enabled" (absent or unreadable: off), redraws, decides on polling.
    // Run when the screen opens and whenever the settings screen closes.
    QCoro::Task<> loadMonitoringPrefAndSetup();
    // Polls when status monitoring is on, or any system wants alerts; otherwise stops.
    void refreshPollingTimer();
    // Restarts the rhythm: a cycle at once, then one at every tick.
    void startPolling();
    // Cancels the timer; a cycle under way runs to its end.
    void stopPolling();
    // One monitoring cycle; does nothing when one is already running. Completes when it ends.
    QCoro::Task<> pollAllOnce();
    void handleLifecycle(AppLifecycleState state);
    // Written by the alert-runtime synchronisation, with a redraw.
    void setAlertRuntimeActive(bool active);

    // --- a followed control room: its watcher polls, this monitor does not
    bool followingRoom() const { return m_followingRoom; }
    // On: polling stops (a cycle under way ends without a commit). Off: polling as the
    // preferences say.
    void setFollowingRoom(bool following);
    // The room's view of the systems, with one redraw; ignored unless a room is followed.
    void commitFromRoom(StatusMap statuses, const QHash<QString, ProbeReason> &reasons, UnreadMap unread);

    // Asks only the systems this says yes to (a watcher sharing a room's units); all when empty.
    void setAskedSystems(std::function<bool(const QString &configId)> asked) { m_asked = std::move(asked); }

    // --- the home screen's own changes of the two maps, each with one redraw
    // After a deletion: forgets the system's status and unread list.
    void forgetConfiguration(const QString &configId);
    // After the alerts dialog: the reloaded list, or no entry when it is empty.
    void setUnreadAlerts(const QString &configId, UnreadAlertList entries);

Q_SIGNALS:
    // Redraw: something the cards show has changed.
    void changed();

private:
    void commitAnsweredStatus(const QString &configId, const ProbeOutcome &probe);
    void takeUnreadFromMemory(const QString &configId);
    void gatheringEnded();

    ConfigurationProvider &m_configurations;
    PreferencesStore &m_preferences;
    AlertTracking &m_tracking;
    AlertNotifications &m_notifications;
    AlertBeep &m_beep;
    Durations m_durations;
    std::function<bool(const QString &configId)> m_asked;

    bool m_monitoringEnabled = false;
    bool m_monitoringPrefLoaded = false;
    QTimer *m_pollTimer = nullptr;
    bool m_isPolling = false;
    StatusMap m_configStatuses;
    ProbeReasons m_probeReasons;
    UnreadMap m_unreadAlertsByConfig;
    bool m_alertRuntimeActive = false;
    bool m_followingRoom = false;
    QTimer m_redrawGathering;    // runs while answered statuses or unread lists wait for their redraw
    bool m_badgeWaiting = false; // an unread list changed within the gathering
};

} // namespace nubrela
