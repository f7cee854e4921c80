#pragma once

#include "app/models/clock.h"
#include "app/models/durations.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

namespace nubrela {

class AlertBeep;
class AlertNotifications;
class ConfigurationProvider;
class PreferencesStore;
class StatusMonitor;

// Reminds the operator of alerts left unread: while a system that is not muted has unread alerts,
// its notification is shown again (replacing its own) at every interval, with one beep for all
// the systems reminded together. Reading a system's alerts stops its reminder until new ones come;
// a muted system is not reminded, and one whose mute ends waits a whole interval.
//
// It follows the unread lists the monitor commits. Owned by the home screen next to the monitor
// and the beep, and gone with them.
class UnreadReminder : public QObject {
    Q_OBJECT
public:
    UnreadReminder(const StatusMonitor &monitor, ConfigurationProvider &configurations,
                   AlertNotifications &notifications, AlertBeep &beep, Durations durations = {},
                   Clock clock = systemClock(), QObject *parent = nullptr);

    // The choices of the settings screen; 0 is off.
    static constexpr int choices[] = {0, 5, 15, 30};
    // "unread_reminder_minutes": one of the choices, anything else (or nothing) is off.
    static std::chrono::minutes intervalFromPreferences(const PreferencesStore &preferences);

    // 0 switches reminders off; a new interval counts from now.
    void setInterval(std::chrono::minutes interval);
    std::chrono::minutes interval() const { return m_interval; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The alerts dialog has shown the system's alerts: no reminder until new ones arrive.
    void alertsRead(const QString &configId);
    // Brings the schedule up to date, then reminds every system that is due. Runs from the timer.
    QCoro::Task<> remindDueSystems();

    // When the system is next reminded; nullopt while it is not (no unread alerts, muted, read).
    std::optional<QDateTime> dueAt(const QString &configId) const;
    bool isChecking() const { return m_checkTimer.isActive(); }

private:
    struct Entry {
        qsizetype unread = 0;
        bool read = false;
        std::optional<QDateTime> due;
    };

    void followUnreadLists();

    const StatusMonitor &m_monitor;
    ConfigurationProvider &m_configurations;
    AlertNotifications &m_notifications;
    AlertBeep &m_beep;
    Clock m_clock;
    std::chrono::minutes m_interval{0};
    QTimer m_checkTimer;
    QHash<QString, Entry> m_entries;
};

} // namespace nubrela
