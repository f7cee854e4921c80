/*
 * Runs polling cycles against simulated units and checks that a mute holds back the notification
 * and the beep, while the alerts are still stored, counted as unread and shown in the badge. The
 * mutes sit between the monitor's new alerts and the notifications, and read the time from a
 * variable the tests move, so hours pass at once. The last test works on the mutes alone: when
 * they end, how they are kept in the preferences, and what an unreadable value means.
 */
#include "home_screen_parts.h"

#include "app/monitoring/alert_mutes.h"
#include "app/monitoring/notification_texts.h"

namespace nubrela::testing {
namespace {

// The monitoring stack as the home screen has it, with the process's mutes on a clock of the
// test's own.
class MutedSystems : public HomeScreenParts {
protected:
    MutedSystems() {
        // The clock reads `now` at each call, so a test moves time just by assigning to it.
        mutes.setClock([this] { return now; });
        notifications.setMutes(&mutes);
        monitor->setAlertRuntimeActive(true); // alert polling only, no status probes
    }
    // The order matters: `mutes` is destroyed before the base class's parts, so polling stops, the
    // running cycle ends and the notifications let go of the pointer while it is still valid.
    ~MutedSystems() override {
        monitor->stopPolling();
        waitForCycleEnd();
        notifications.setMutes(nullptr);
    }

    // Counts every notification ever shown under the system's id, so a repeat would raise the
    // number.
    int notificationsFor(const Configuration &config) const {
        const int id = notificationIdForConfig(config.id());
        return int(std::count_if(service.shown.cbegin(), service.shown.cend(),
                                 [id](const auto &shown) { return shown.id == id; }));
    }
    int beeps() const { return int(events.count(QStringLiteral("beep"))); }

    void addAlert(std::size_t unit, int id) {
        units[unit]->addAlert(
            {{"id", id}, {"device", "Sensore " + std::to_string(id)}, {"state", "ALLARME"}});
    }

    QDateTime now{QDate(2024, 5, 2), QTime(9, 0)};
    AlertMutes mutes{preferences};
};

TEST_F(MutedSystems, NewAlertsOfAMutedSystemAreKeptAndCountedButNeitherNotifiedNorBeeped) {
    enum class Mute { none, oneHour, eightHours, untilUnmuted, endedOneHour };
    struct Case {
        const char *name;
        Mute mute;
        bool wantNotifiedAndBeep;
    };
    // clang-format off
    const Case cases[] = {
        {"not muted",                Mute::none,         true},
        {"muted for 1 hour",         Mute::oneHour,      false},
        {"muted for 8 hours",        Mute::eightHours,   false},
        {"muted until unmuted",      Mute::untilUnmuted, false},
        {"a 1-hour mute that ended", Mute::endedOneHour, true},
    };
    // clang-format on
    qint64 unreadBefore = 0;
    // The cases share one stack: each adds a system with two alerts, and the earlier ones stay.
    // The unread total therefore grows by 2 per case, from 2 to 10.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Configuration config = addUnit(true, 2);
        switch (c.mute) {
        case Mute::none: break;
        case Mute::oneHour: QCoro::waitFor(mutes.muteFor(config.id(), AlertMutes::shortMute)); break;
        case Mute::eightHours: QCoro::waitFor(mutes.muteFor(config.id(), AlertMutes::longMute)); break;
        case Mute::untilUnmuted: QCoro::waitFor(mutes.muteUntilUnmuted(config.id())); break;
        case Mute::endedOneHour:
            QCoro::waitFor(mutes.muteFor(config.id(), AlertMutes::shortMute));
            // 61 minutes is just past the one-hour mute. The clock is shared, so the second case's
            // mute ends here as well, and its old alerts must not add a beep to this case.
            now = now.addSecs(61 * 60);
            break;
        }
        const int beepsBefore = beeps();
        runOneCycle();

        // Two new alerts in one cycle make one notification and one beep, not two.
        EXPECT_EQ(notificationsFor(config), c.wantNotifiedAndBeep ? 1 : 0);
        EXPECT_EQ(beeps() - beepsBefore, c.wantNotifiedAndBeep ? 1 : 0);
        // Unread and in the badge, muted or not.
        EXPECT_EQ(monitor->unreadAlertsCount(config.id()), 2);
        EXPECT_EQ(QCoro::waitFor(tracking.loadUnreadAlerts(config.id())).size(), 2);
        EXPECT_EQ(monitor->totalUnreadAlerts(), unreadBefore + 2);
        ASSERT_FALSE(badge.counts.isEmpty());
        EXPECT_EQ(badge.counts.last(), unreadBefore + 2);
        unreadBefore += 2;
    }
}

TEST_F(MutedSystems, AMutedSystemDoesNotSilenceTheOthers) {
    const Configuration muted = addUnit(true, 1);
    const Configuration loud = addUnit(true, 1);
    QCoro::waitFor(mutes.muteUntilUnmuted(muted.id()));
    runOneCycle();
    EXPECT_EQ(notificationsFor(muted), 0);
    EXPECT_EQ(notificationsFor(loud), 1);
    // The one beep belongs to the system that is not muted.
    EXPECT_EQ(beeps(), 1);
}

TEST_F(MutedSystems, NothingIsReplayedWhenTheMuteEndsTheNextNewAlertNotifiesAsUsual) {
    const Configuration config = addUnit(true, 2);
    QCoro::waitFor(mutes.muteFor(config.id(), AlertMutes::shortMute));
    runOneCycle();
    ASSERT_EQ(notificationsFor(config), 0);

    now = now.addSecs(2 * 3600);
    ASSERT_FALSE(mutes.isMuted(config.id()));
    // The unit still reports the same two alerts, but they were taken in during the mute and are
    // no longer new.
    runOneCycle();
    EXPECT_EQ(notificationsFor(config), 0) << "the alerts of the mute are not replayed";
    EXPECT_EQ(beeps(), 0);

    addAlert(0, 3);
    runOneCycle();
    ASSERT_EQ(notificationsFor(config), 1);
    EXPECT_EQ(service.shown.last().body, QStringLiteral("Sensore 3 \u2022 ALLARME")) << "only the new alert";
    EXPECT_EQ(beeps(), 1);
    // Two from the time of the mute and one after it: being silent did not mark them as read.
    EXPECT_EQ(monitor->unreadAlertsCount(config.id()), 3);
}

TEST_F(MutedSystems, AMuteEndsAtItsTimeByTheClockAndSurvivesARestart) {
    const QString id = QStringLiteral("6a1f0e4e-0000-4000-8000-000000000001");
    QCoro::waitFor(mutes.muteFor(id, AlertMutes::shortMute));
    // The mute was set at 9:00, so 9:59 is still inside it and its end reads 10:00. The further 60
    // seconds land exactly on 10:00, which already counts as over.
    now = now.addSecs(59 * 60);
    ASSERT_TRUE(mutes.muteOf(id));
    EXPECT_EQ(mutes.muteOf(id)->until, QDateTime(QDate(2024, 5, 2), QTime(10, 0)));
    now = now.addSecs(60);
    EXPECT_FALSE(mutes.isMuted(id)) << "over at its hour";

    QCoro::waitFor(mutes.muteUntilUnmuted(id));
    now = now.addYears(1);
    // The next run reads the same preference.
    AlertMutes afterRestart(preferences, [this] { return now; });
    EXPECT_TRUE(afterRestart.isMuted(id));
    // A mute without an end is told apart by an invalid time, so callers must check isValid()
    // before showing or comparing it.
    EXPECT_FALSE(afterRestart.muteOf(id)->until.isValid());
    QCoro::waitFor(afterRestart.unmute(id));
    // Lifted through the second object, yet gone for the first too: the answer has to follow the
    // shared preference, not a copy kept in memory.
    EXPECT_FALSE(mutes.isMuted(id));
    EXPECT_FALSE(preferences.contains(store_keys::alertMuteKey(id)));

    // A stored value nobody can read is no mute.
    for (const char *stored : {"", "soon", "2024-13-40T00:00:00Z"}) {
        // The last of these has the shape of a timestamp but a month 13 and a day 40. Such a value
        // must let alerts through, not silence the system for good.
        preferences.seed(store_keys::alertMuteKey(id), QString::fromLatin1(stored));
        EXPECT_FALSE(mutes.isMuted(id)) << stored;
    }
}

} // namespace
} // namespace nubrela::testing
