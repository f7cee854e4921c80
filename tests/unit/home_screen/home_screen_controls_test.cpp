/*
 * Drives what an operator can do or read on a card, beyond opening it, and checks the result on
 * the card and in the services behind it. The tests act on the home state or on a simulated unit,
 * run a polling cycle where a probe is needed, then read the card model, the mutes, the reminder
 * or the stored preferences. The mutes take their time from a member of the test class, so a test
 * decides what hour it is. Many changes reach the card through the event loop, so the tests wait
 * for them before they assert.
 */
#include "home_fixture.h"

#include "app/monitoring/alert_mutes.h"
#include "app/providers/language_provider.h"

#include <QFile>

namespace nubrela::testing {
namespace {

using sim::RequestKind;

// The operator's own controls on the home screen: muting a system from its card, the reminder of
// unread alerts and the card's words on why it is red.
class HomeControls : public HomeFixture {
protected:
    // The lambda reads the member at each call, so a test that assigns now later moves the clock
    // of the mutes too. The member already has its value when this body runs.
    HomeControls() {
        services.alertMutes().setClock([this] { return now; });
    }

    // Fetches the row again at each call, so the conditions given to waitUntil see the card as it
    // is at that moment.
    const HomeCard &card(int row) { return home->cards()->cards()[row]; }

    // At 09:00 one hour ends at 10:00 and eight hours at 17:00, both on the same day.
    QDateTime now{QDate(2024, 5, 2), QTime(9, 0)};
};

// The rows act on one system in turn, so each choice replaces the mute before it, and the last one
// lifts a mute that has no end.
TEST_F(HomeControls, TheCardsMenuMutesAndTheCardSaysUntilWhen) {
    const Configuration config = addUnit(true);
    openHome();
    EXPECT_FALSE(card(0).muted);
    EXPECT_TRUE(card(0).muteText.isEmpty());

    struct Case {
        HomeScreenState::MuteChoice choice;
        bool wantMuted;
        const char *wantText;
    };
    // clang-format off
    const Case cases[] = {
        {HomeScreenState::MuteOneHour,      true,  "Silenziato fino alle 10:00"},
        {HomeScreenState::MuteEightHours,   true,  "Silenziato fino alle 17:00"},
        {HomeScreenState::MuteUntilUnmuted, true,  "Silenziato fino alla riattivazione"},
        {HomeScreenState::Unmute,           false, ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wantText);
        home->muteCard(config.id(), c.choice);
        ASSERT_TRUE(waitUntil([&] {
            return card(0).muted == c.wantMuted && card(0).muteText == QString::fromUtf8(c.wantText);
        })) << card(0).muteText.toStdString();
        EXPECT_EQ(services.alertMutes().isMuted(config.id()), c.wantMuted);
    }

    // Anything else, or a system that is not there, changes nothing.
    home->muteCard(config.id(), 7);
    // A key stored for an unknown id would belong to no card, and so no card's menu could clear
    // it.
    home->muteCard(QStringLiteral("nobody"), HomeScreenState::MuteUntilUnmuted);
    // The queue is emptied first, because a late write would otherwise escape the checks that
    // nothing changed.
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_FALSE(card(0).muted);
    EXPECT_FALSE(platform.preferences.contains(store_keys::alertMuteKey(QStringLiteral("nobody"))));
}

// The two muted systems leave the list by different ways, one deleted and one replaced by an
// import, and the stored mute has to go with both.
TEST_F(HomeControls, TheMuteGoesWithItsSystemOnDeleteAndOnImport) {
    const Configuration deleted = addUnit(true);
    const Configuration replaced = addUnit(true);
    openHome();
    QCoro::waitFor(services.alertMutes().muteUntilUnmuted(deleted.id()));
    QCoro::waitFor(services.alertMutes().muteUntilUnmuted(replaced.id()));

    dialogs.confirmAnswer = true;
    QCoro::waitFor(home->deleteConfiguration(deleted));
    EXPECT_FALSE(platform.preferences.contains(store_keys::alertMuteKey(deleted.id())));
    // The other mute must survive the deletion; it is also what makes its absence after the import
    // mean something.
    EXPECT_TRUE(platform.preferences.contains(store_keys::alertMuteKey(replaced.id())));

    const QString file = platform.paths.folder.filePath(QStringLiteral("one.nbr"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"([{"name":"Nuovo","url":"127.0.0.1","port":1,"username":"u","password":"p"}])");
    // Closing writes out the buffered bytes, so the import finds the whole file.
    out.close();
    platform.fileDialogs.openPath = file;
    QCoro::waitFor(home->importConfig());
    ASSERT_TRUE(
        waitUntil([&] { return !platform.preferences.contains(store_keys::alertMuteKey(replaced.id())); }));
}

// One card passes through three states: ok without a reason, unreachable with the time of its last
// good answer, and unknown without a reason.
TEST_F(HomeControls, ARedCardSaysWhyAndSinceWhenInTheLanguageInForce) {
    now = QDateTime::currentDateTime(); // the probes keep the wall clock's times
    addUnit();
    switchMonitoring(true);
    openHome();
    runOneCycle();
    ASSERT_EQ(card(0).status, ConfigMonitorStatus::ok);
    EXPECT_TRUE(card(0).statusReason.isEmpty());
    // Taken while the card is still ok; the failed cycle that follows must keep this time and not
    // put its own in its place.
    const QDateTime lastGood = home->monitor().probeReasons().reasonFor(card(0).configId)->lastGoodAt;
    ASSERT_TRUE(lastGood.isValid());

    units[0]->stop();
    runOneCycle();
    ASSERT_EQ(card(0).status, ConfigMonitorStatus::unreachable);
    const QString since = lastGood.toString(QStringLiteral("HH:mm"));
    EXPECT_EQ(card(0).statusReason,
              QStringLiteral("Non raggiungibile dalle %1: connessione rifiutata").arg(since));

    services.language().setLocale(QStringLiteral("en"));
    // No cycle runs after the change of language, so the new words must come from the reason
    // already held, with the same time.
    ASSERT_TRUE(waitUntil([&] { return card(0).statusReason.startsWith(QStringLiteral("Unreachable")); }));
    EXPECT_EQ(card(0).statusReason, QStringLiteral("Unreachable since %1: connection refused").arg(since));

    // With status monitoring off the card shows no status, and so no reason either.
    home->tapSettings();
    switchMonitoring(false);
    closeTopScreen();
    ASSERT_TRUE(waitUntil([&] { return card(0).status == ConfigMonitorStatus::unknown; }));
    EXPECT_TRUE(card(0).statusReason.isEmpty());
}

// A unit that has been down since the program started still says since when: its first failure.
TEST_F(HomeControls, ACardNeverGreenSaysSinceItsFirstFailure) {
    now = QDateTime::currentDateTime();
    addUnit();
    // Stopped before monitoring begins, so no probe can succeed and the card has only the first
    // failure to count from.
    units[0]->stop();
    switchMonitoring(true);
    openHome();
    runOneCycle();
    ASSERT_EQ(card(0).status, ConfigMonitorStatus::unreachable);
    const std::optional<ProbeReason> reason = home->monitor().probeReasons().reasonFor(card(0).configId);
    ASSERT_TRUE(reason && reason->firstFailedAt.isValid());
    EXPECT_EQ(card(0).statusReason, QStringLiteral("Non raggiungibile dalle %1: connessione rifiutata")
                                        .arg(reason->firstFailedAt.toString(QStringLiteral("HH:mm"))));
}

TEST_F(HomeControls, TheReminderFollowsItsSettingAndReadingTheAlertsStopsIt) {
    const Configuration config = addUnit(true);
    addAlerts(0, 2);
    openHome();
    EXPECT_EQ(home->reminder().interval(), std::chrono::minutes(0)) << "off by default";

    home->tapSettings();
    // Seeded while the settings screen is on top; closing that screen is what makes the interval
    // go from 0 to 15 minutes.
    platform.preferences.seed(store_keys::unreadReminderMinutes, QStringLiteral("15"));
    closeTopScreen();
    ASSERT_TRUE(waitUntil([&] { return home->reminder().interval() == std::chrono::minutes(15); }));

    runOneCycle();
    ASSERT_EQ(home->monitor().unreadAlertsCount(config.id()), 2);
    ASSERT_TRUE(home->reminder().dueAt(config.id()));

    // One more alert comes while the dialog is open and stays unread; the reading still counts.
    dialogs.holdOpen = true;
    // Kept as a task and not awaited here, since the held dialog would block the test before the
    // next alert could arrive.
    auto reading = home->showConfigAlertsDialog(config);
    ASSERT_EQ(dialogs.openDialogs(), 1);
    addAlerts(0, 1, 10);
    runOneCycle();
    dialogs.release();
    QCoro::waitFor(std::move(reading));
    // Two alerts were on show and a third came later, so reading leaves 2 + 1 - 2 = 1 unread, yet
    // no reminder is due for it.
    ASSERT_EQ(home->monitor().unreadAlertsCount(config.id()), 1);
    EXPECT_FALSE(home->reminder().dueAt(config.id()));
}

} // namespace
} // namespace nubrela::testing
