#pragma once

#include "app/models/config_monitor_status.h"
#include "app/models/durations.h"
#include "app/service/unit_failure.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace nubrela {

class AlertTracking;
class ConfigurationProvider;

// What one monitoring cycle works with. The provider and the tracking must outlive the cycle.
struct CycleRequest {
    ConfigurationProvider &configurations;
    AlertTracking &tracking;
    Durations durations;
    // Asked before each status probe: statuses are probed only while they can still be shown.
    std::function<bool()> probesWanted;
    // Whether a system's new alerts are held back (muted): they are kept, but do not beep.
    std::function<bool(const QString &configId)> alertsHeldBack;
    // Told of each system's status as soon as its unit has answered, while the system is listed:
    // a live unit's status need not wait for the units that never answer.
    std::function<void(const QString &configId, const ProbeOutcome &probe)> statusAnswered;
    // Whether a system is asked in this cycle; every system when not given. A room's watchers
    // share the units: each asks only those that fall to it.
    std::function<bool(const QString &configId)> asked = {};
};

// What a cycle found, in list order, ready for the monitor's commit at its end. The unread lists
// are not in it: the tracking holds them, and the monitor takes them from there as they change.
struct CycleOutcome {
    // False when the list changed length during the cycle or an operation failed: nothing of it
    // may be committed. Alert work already done (notifications, stored lists) stays.
    bool complete = false;
    QList<std::pair<QString, ConfigMonitorStatus>> statuses;
    QList<std::pair<QString, ProbeOutcome>> probes; // the same probes, with why they failed
    bool foundNewAlerts = false;
};

// Asks every system of the provider's list: its status when probes are wanted, its alerts when
// its alert notifications are on, with tracking and notification of the new ones. Up to
// durations.unitsAskedAtOnce units are asked at once, and one unit (host and port) is never asked
// two things at the same time, even when several systems point at it. After every wait a system
// that has left the list is dropped: nothing of it is tracked, notified or stored any more.
QCoro::Task<CycleOutcome> askEveryUnit(CycleRequest request);

} // namespace nubrela
