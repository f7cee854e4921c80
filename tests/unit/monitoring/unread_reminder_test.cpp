/*
 * Checks when unread alerts are announced again, and with what text and sound. A test puts unread
 * lists into the monitor, moves the clock with at() and calls check(), which runs one pass of the
 * reminder to its end. Notifications land in the fake service and beeps in a counter, and both are
 * compared with what the elapsed minutes call for. Mutes, reading and new alerts each change when
 * a system is next due. The order of the calls matters, because a list is timed from the moment it
 * is set.
 */
#include "monitoring_fixtures.h"
#include "tests/support/monitoring_stack.h"

#include "app/monitoring/alert_mutes.h"
#include "app/monitoring/notification_texts.h"
#include "app/monitoring/unread_reminder.h"
#include "app/platform/store_keys.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace std::chrono_literals;

// The reminder over the monitor's unread lists, on a clock of the test's own; the timer is never
// waited for, the test runs the check itself.
class UnreadReminderTest : public ::testing::Test, protected testing::MonitoringStack {
protected:
    UnreadReminderTest() {
        // The mutes read the same clock as the reminder, so one call of at() moves both. On the
        // real clock a mute of an hour would not end within the test.
        mutes.setClock([this] { return now; });
        notifications.setMutes(&mutes);
        player->onPlay = [this] { ++beeps; };
        provider.addConfiguration(plant);
        provider.addConfiguration(depot);
        reminder.setInterval(5min);
    }
    // The members of this class are destroyed before those of its base, so the notifications must
    // let go of the mutes while they still exist.
    ~UnreadReminderTest() override { notifications.setMutes(nullptr); }

    // Ids run from 1 to count, so a call with a larger count keeps the earlier alerts and adds new
    // ones, and a smaller count leaves a part of them.
    void unread(const Configuration &config, int count) {
        UnreadAlertList entries;
        for (int i = 1; i <= count; ++i)
            entries.append(
                testing::alert(QStringLiteral(R"({"id":%1,"device":"Sensore %1"})").arg(i).toUtf8()));
        monitor->setUnreadAlerts(config.id(), entries);
    }
    // Counted from the start, not from the previous call: at(5min) after at(4min) means 09:05.
    void at(std::chrono::minutes sinceStart) {
        now = start.addSecs(std::chrono::seconds(sinceStart).count());
    }
    void check() { QCoro::waitFor(reminder.remindDueSystems()); }
    // Counts how often a notification was shown, not how many are visible: the fake service keeps
    // an entry for each showing, even under an id used before.
    int shownFor(const Configuration &config) const {
        const int id = notificationIdForConfig(config.id());
        return int(std::count_if(service.shown.cbegin(), service.shown.cend(),
                                 [id](const auto &shown) { return shown.id == id; }));
    }

    // Must stay above now, which is initialised from it.
    const QDateTime start{QDate(2024, 5, 2), QTime(9, 0)};
    QDateTime now = start;
    int beeps = 0;
    const Configuration plant =
        testing::config(QStringLiteral("5f0c3a52-7d1e-4c1a-9b7e-000000000001"), QStringLiteral("Plant"));
    const Configuration depot =
        testing::config(QStringLiteral("5f0c3a52-7d1e-4c1a-9b7e-000000000002"), QStringLiteral("Depot"));
    AlertMutes mutes{preferences};
    // The reminder is not handed the mutes: they reach it through the notifications, set in the
    // constructor.
    UnreadReminder reminder{*monitor, provider, notifications, *beep, durations, [this] { return now; }};
};

TEST_F(UnreadReminderTest, RemindsAtEveryIntervalWithItsOwnNotificationAndOneBeepForAll) {
    unread(plant, 2);
    unread(depot, 1);
    at(4min);
    check();
    EXPECT_TRUE(service.shown.isEmpty()) << "not before the interval";
    EXPECT_EQ(beeps, 0);

    at(5min);
    check();
    EXPECT_EQ(shownFor(plant), 1);
    EXPECT_EQ(shownFor(depot), 1);
    EXPECT_EQ(beeps, 1) << "one beep for both";
    // The order in which the two systems are announced is left open, so the entry is picked by its
    // id.
    const auto &plantShown = service.shown.first().id == notificationIdForConfig(plant.id())
                                 ? service.shown.first()
                                 : service.shown.last();
    EXPECT_EQ(plantShown.title, QStringLiteral("Alert: Plant"));
    EXPECT_EQ(plantShown.body, QStringLiteral("Sensore 1 | Sensore 2"));

    // Only two minutes after the reminder at 5, so the total stays at 2. The next one is due at
    // 10.
    at(7min);
    check();
    EXPECT_EQ(service.shown.size(), 2);
    at(10min);
    check();
    EXPECT_EQ(shownFor(plant), 2) << "the same id again: it replaces its own";
    EXPECT_EQ(beeps, 2);
}

// The body shows three alerts: the newest three, as the alerts dialog lists them first.
TEST_F(UnreadReminderTest, TheBodyListsTheNewestFirst) {
    // Given out of order on purpose. By time they run 08:05, 08:01, 08:00, 07:59, so the body
    // names Sensore 4, 2 and 1, and Sensore 3 becomes the "+1".
    UnreadAlertList entries;
    for (const auto &[device, time] : {std::pair{"Sensore 2", "2024-05-02 08:01:00"},
                                       {"Sensore 1", "2024-05-02 08:00:00"},
                                       {"Sensore 3", "2024-05-02 07:59:00"},
                                       {"Sensore 4", "2024-05-02 08:05:00"}})
        entries.append(testing::alert(QStringLiteral(R"({"device":"%1","time":"%2"})")
                                          .arg(QLatin1String(device), QLatin1String(time))
                                          .toUtf8()));
    monitor->setUnreadAlerts(plant.id(), entries);
    at(5min);
    check();
    ASSERT_EQ(service.shown.size(), 1);
    EXPECT_EQ(service.shown.first().body, QStringLiteral("Sensore 4 | Sensore 2 | Sensore 1  +1"));
}

TEST_F(UnreadReminderTest, NewAlertsStartAWholeIntervalAgain) {
    unread(plant, 1);
    at(4min);
    // Alert 2 is new at minute 4, which moves the due time from 5 to 4 + 5 = 9.
    unread(plant, 2); // notified by the cycle just now
    at(5min);
    check();
    EXPECT_EQ(shownFor(plant), 0);
    at(9min);
    check();
    EXPECT_EQ(shownFor(plant), 1);
}

TEST_F(UnreadReminderTest, NoneWhileMutedAndAWholeIntervalAfterTheMuteEnds) {
    unread(plant, 1);
    QCoro::waitFor(mutes.muteFor(plant.id(), 1h));
    for (const auto minutes : {5min, 30min, 59min}) {
        at(minutes);
        check();
    }
    EXPECT_EQ(shownFor(plant), 0);
    EXPECT_EQ(beeps, 0) << "no beep for a muted system either";

    // The mute has ended at 60: nothing at once, and nothing before a whole interval.
    for (const auto minutes : {61min, 65min}) {
        // The interval counts from the first check that finds the mute over, not from its end: 61
        // + 5 = 66, so 65 is still silent.
        at(minutes);
        check();
    }
    EXPECT_EQ(shownFor(plant), 0);
    EXPECT_EQ(beeps, 0);
    at(66min);
    check();
    EXPECT_EQ(shownFor(plant), 1);
    EXPECT_EQ(beeps, 1);
}

TEST_F(UnreadReminderTest, AMutedSystemDoesNotSilenceTheOthers) {
    unread(plant, 1);
    unread(depot, 1);
    QCoro::waitFor(mutes.muteUntilUnmuted(plant.id()));
    at(5min);
    check();
    EXPECT_EQ(shownFor(plant), 0);
    EXPECT_EQ(shownFor(depot), 1);
    EXPECT_EQ(beeps, 1);
}

TEST_F(UnreadReminderTest, NoneAfterReadingUntilNewAlertsCome) {
    unread(plant, 3);
    at(2min);
    reminder.alertsRead(plant.id());
    // The list shrinks from three alerts to alert 1, which was already known, so nothing new
    // starts an interval.
    unread(plant, 1); // one came while the dialog was open and stays unread
    for (const auto minutes : {5min, 10min, 60min}) {
        at(minutes);
        check();
    }
    EXPECT_EQ(shownFor(plant), 0);
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(reminder.dueAt(plant.id()));

    // The clock stands at 60 after the loop, so the new alert 2 makes the system due at 65.
    unread(plant, 2);
    at(65min);
    check();
    EXPECT_EQ(shownFor(plant), 1);
}

TEST_F(UnreadReminderTest, OffByDefaultAndWhenSwitchedOff) {
    UnreadReminder fresh{*monitor, provider, notifications, *beep, durations, [this] { return now; }};
    EXPECT_EQ(fresh.interval(), 0min);
    EXPECT_FALSE(fresh.isChecking());
    unread(plant, 1);
    at(60min);
    QCoro::waitFor(fresh.remindDueSystems());
    EXPECT_TRUE(service.shown.isEmpty());

    EXPECT_TRUE(reminder.isChecking());
    // An interval of zero also silences an explicit check, although the alert has been unread for
    // an hour by now.
    reminder.setInterval(0min);
    EXPECT_FALSE(reminder.isChecking());
    check();
    EXPECT_TRUE(service.shown.isEmpty());
}

TEST_F(UnreadReminderTest, TheIntervalComesFromThePreferenceAndOnlyTheOfferedOnesCount) {
    struct Case {
        std::optional<QString> stored;
        std::chrono::minutes want;
    };
    // "7" is a valid number but not one of the offered 5, 15 and 30, so it gives zero just as the
    // unreadable "x" does.
    const Case cases[] = {{std::nullopt, 0min},          {QStringLiteral("5"), 5min},
                          {QStringLiteral("15"), 15min}, {QStringLiteral("30"), 30min},
                          {QStringLiteral("7"), 0min},   {QStringLiteral("-5"), 0min},
                          {QStringLiteral("x"), 0min},   {QStringLiteral("0"), 0min}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("absent")).toStdString());
        preferences.remove(store_keys::unreadReminderMinutes);
        if (c.stored) preferences.seed(store_keys::unreadReminderMinutes, *c.stored);
        EXPECT_EQ(UnreadReminder::intervalFromPreferences(preferences), c.want);
    }
}

} // namespace
} // namespace nubrela
