/*
 * Keeps a due time for systems with unread alerts and shows their notifications again once it has
 * passed. followUnreadLists brings the entries in line with the monitor's lists on its change
 * signal, on a new interval and at the start of each run. The check timer starts remindDueSystems,
 * which picks the due systems, reschedules them and waits for their notifications before a single
 * beep. Reading a system's alerts silences it until its list grows.
 */
#include "app/monitoring/unread_reminder.h"

#include "app/models/log_categories.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_order.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"

#include <QPointer>

#include <algorithm>
#include <vector>

namespace nubrela {

UnreadReminder::UnreadReminder(const StatusMonitor &monitor, ConfigurationProvider &configurations,
                               AlertNotifications &notifications, AlertBeep &beep, Durations durations,
                               Clock clock, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_configurations(configurations)
    , m_notifications(notifications)
    , m_beep(beep)
    , m_clock(std::move(clock)) {
    m_checkTimer.setInterval(durations.unreadReminderCheck);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] { remindDueSystems(); });
    connect(&monitor, &StatusMonitor::changed, this, &UnreadReminder::followUnreadLists);
}

std::chrono::minutes UnreadReminder::intervalFromPreferences(const PreferencesStore &preferences) {
    // Missing or non-numeric text becomes 0, and a number that is not offered, such as 7, ends as
    // 0 too.
    const int minutes = preferences.readText(store_keys::unreadReminderMinutes).value_or(QString()).toInt();
    const bool offered =
        minutes > 0 && std::find(std::begin(choices), std::end(choices), minutes) != std::end(choices);
    return std::chrono::minutes(offered ? minutes : 0);
}

void UnreadReminder::setInterval(std::chrono::minutes interval) {
    // Setting the same interval again must not push back due times already running.
    if (interval == m_interval) return;
    m_interval = interval;
    // The counts and read marks go too, so systems with unread alerts look new to
    // followUnreadLists and are timed from now.
    m_entries.clear();
    if (m_interval.count() <= 0) {
        m_checkTimer.stop();
        return;
    }
    followUnreadLists();
    m_checkTimer.start();
}

void UnreadReminder::alertsRead(const QString &configId) {
    const auto it = m_entries.find(configId);
    if (it == m_entries.end()) return;
    // The entry stays with its count, so that a longer list can be told from the one just read.
    it->read = true;
    it->due.reset();
}

std::optional<QDateTime> UnreadReminder::dueAt(const QString &configId) const {
    const auto it = m_entries.constFind(configId);
    return it == m_entries.constEnd() ? std::nullopt : it->due;
}

void UnreadReminder::followUnreadLists() {
    if (m_interval.count() <= 0) return;
    const StatusMonitor::UnreadMap &unread = m_monitor.unreadAlertsByConfig();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const auto list = unread.constFind(it.key());
        it = list == unread.constEnd() || list->isEmpty() ? m_entries.erase(it) : std::next(it);
    }
    const QDateTime now = m_clock();
    for (auto list = unread.constBegin(); list != unread.constEnd(); ++list) {
        if (list->isEmpty()) continue;
        // A new entry starts at 0 unread, so its first list counts as growth.
        Entry &entry = m_entries[list.key()];
        // More unread than before: new alerts have just been notified, and a whole interval
        // starts again, also for a system whose alerts were read.
        if (list->size() > entry.unread) {
            entry.read = false;
            entry.due.reset();
        }
        entry.unread = list->size();
        if (entry.read || m_notifications.alertsHeldBack(list.key())) {
            entry.due.reset();
            continue;
        }
        // A due time already set stays: with 15 minutes counted from 10:00, a change at 10:05 that
        // adds no alert leaves it at 10:15.
        if (!entry.due) entry.due = now.addSecs(std::chrono::seconds(m_interval).count());
    }
}

QCoro::Task<> UnreadReminder::remindDueSystems() {
    followUnreadLists();
    if (m_interval.count() <= 0) co_return;
    const QDateTime now = m_clock();
    // Counted from this check, not from the due time: due at 10:15 and checked at 10:16, a
    // 15-minute interval gives 10:31.
    const QDateTime next = now.addSecs(std::chrono::seconds(m_interval).count());

    // Due systems are rescheduled before any wait, so a second run meanwhile reminds none twice.
    std::vector<std::pair<Configuration, AlertList>> due;
    for (const Configuration &config : m_configurations.configurations()) {
        const auto entry = m_entries.find(config.id());
        if (entry == m_entries.end() || !entry->due || *entry->due > now) continue;
        entry->due = next;
        // Newest first, as the alerts dialog lists them: the body shows the first three.
        const UnreadAlertList unread =
            sortedByTimeDescending(m_monitor.unreadAlertsByConfig().value(config.id()));
        due.emplace_back(config, AlertList(unread.cbegin(), unread.cend()));
    }
    if (due.empty()) co_return;

    // The screen may close during a wait and take this object with it. The loop therefore uses
    // only the local list and reference, and the beep, which needs a member, comes after the
    // check.
    QPointer self = this;
    AlertNotifications &notifications = m_notifications;
    for (auto &[config, alerts] : due)
        co_await notifications.showAlertNotification(config, std::move(alerts));
    qCDebug(lcMonitoring) << "reminded of unread alerts:" << due.size() << "systems";
    if (self) co_await self->m_beep.playAlertBeep();
}

} // namespace nubrela
