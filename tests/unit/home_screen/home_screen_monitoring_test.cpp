/*
 * Checks what starts and stops the polling of the units and how the outcome reaches the cards.
 * Each test opens the home screen, changes one thing at a time (an option, a unit's answer, the
 * application's state, the list of systems or the screen itself) and waits for the poll timer, the
 * card model or a unit's request log to show the effect. Signal spies and request logs are set up
 * or emptied just before the change they measure, since leftovers from an earlier cycle would
 * satisfy the checks.
 */
#include "home_fixture.h"

#include "app/platform/secure_store.h"

#include <QSignalSpy>

namespace nubrela::testing {
namespace {

using sim::RequestKind;

TEST_F(HomeFixture, ShownStatusesFollowTheMonitoringOptionAndOneCommitIsOneRedraw) {
    addUnit();
    addUnit();
    units[1]->setFault(RequestKind::status, {.statusCode = 500});
    switchMonitoring(true);
    openHome();
    // Both halves are needed: isPolling can be false before a cycle as well as after it, and a
    // status other than unknown tells that one has been committed.
    ASSERT_TRUE(waitUntil([this] {
        return !home->monitor().isPolling() &&
               home->cards()->cards()[0].status != ConfigMonitorStatus::unknown;
    }));
    // With the timer stopped, the cycle run by hand below is the one that the spies count.
    home->monitor().stopPolling();
    EXPECT_EQ(home->cards()->cards()[0].status, ConfigMonitorStatus::ok);
    EXPECT_EQ(home->cards()->cards()[1].status, ConfigMonitorStatus::unreachable);
    EXPECT_TRUE(home->cards()->cards()[0].monitoringEnabled);

    QSignalSpy changed(home->cards(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(home->cards(), &QAbstractItemModel::modelReset);
    // Unit 0 goes from ok to not enabled while unit 1 keeps failing with 500, so one row differs
    // and one dataChanged is due.
    units[0]->setEnabled(false);
    runOneCycle();
    EXPECT_EQ(home->cards()->cards()[0].status, ConfigMonitorStatus::notEnabled);
    EXPECT_EQ(changed.count(), 1) << "only the card that changed";
    EXPECT_EQ(resets.count(), 0);
}

// Goes through the settings twice, off and then on again, because the option is changed behind the
// home screen's back and must be picked up when the settings screen closes.
TEST_F(HomeFixture, ReturningFromTheSettingsReadsTheOptionAgain) {
    addUnit();
    addUnit();
    switchMonitoring(true);
    openHome();
    ASSERT_TRUE(waitUntil([this] { return home->cards()->cards()[1].status == ConfigMonitorStatus::ok; }));

    home->tapSettings();
    ASSERT_EQ(navigator.topScreen(), QStringLiteral("SettingsScreen"));
    switchMonitoring(false);
    // Set up before the screen closes, as the redraw follows from the return.
    QSignalSpy changed(home->cards(), &QAbstractItemModel::dataChanged);
    closeTopScreen();
    ASSERT_TRUE(waitUntil([this] { return !home->monitor().monitoringEnabled(); }));
    // Every card loses its colour in the same redraw, and nothing is polled any more.
    for (const HomeCard &card : home->cards()->cards()) {
        EXPECT_EQ(card.status, ConfigMonitorStatus::unknown);
        EXPECT_FALSE(card.monitoringEnabled);
    }
    // Two cards give two signals, so status and flag change together on a card and not in one
    // signal each.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(home->monitor().isPollTimerActive());

    home->tapSettings();
    switchMonitoring(true);
    // The logs still hold requests from the first cycle; emptied, they can fill again only through
    // the cycle that the return starts.
    for (auto &unit : units) unit->clearRequests();
    closeTopScreen();
    // Switched on: a cycle starts at once.
    ASSERT_TRUE(waitUntil([this] {
        return home->monitor().isPollTimerActive() && !units[1]->requests(RequestKind::status).empty();
    }));
}

TEST_F(HomeFixture, TheWindowComingBackRestartsPollingAndQuittingStopsIt) {
    addUnit();
    switchMonitoring(true);
    openHome();
    ASSERT_TRUE(waitUntil([this] { return !home->monitor().isPolling(); }));
    ASSERT_TRUE(home->monitor().isPollTimerActive());

    // Detached stops the timer. The inactive and hidden states that follow must not bring it back;
    // only the active state does.
    home->handleLifecycle(AppLifecycleState::detached);
    EXPECT_FALSE(home->monitor().isPollTimerActive());
    home->handleApplicationState(Qt::ApplicationInactive);
    home->handleApplicationState(Qt::ApplicationHidden);
    EXPECT_FALSE(home->monitor().isPollTimerActive());

    // Emptied while polling is stopped, so a request seen afterwards belongs to the restart.
    units[0]->clearRequests();
    home->handleApplicationState(Qt::ApplicationActive);
    EXPECT_TRUE(home->monitor().isPollTimerActive());
    EXPECT_TRUE(waitUntil([this] { return !units[0]->requests(RequestKind::status).empty(); }))
        << "a cycle at once";
}

// Takes one screen from no systems to one with alerts on, then to the same one with alerts off. No
// window draws here, so frameDrawn is called by hand after each change to let the sync run.
TEST_F(HomeFixture, EveryDrawHandsTheListToTheAlertRuntimeWhichSyncsAfterTheFrame) {
    openHome();
    EXPECT_FALSE(platform.secureStore.contains(store_keys::backgroundAlertConfigs)) << "not before a frame";
    home->frameDrawn();
    ASSERT_TRUE(
        waitUntil([this] { return platform.secureStore.contains(store_keys::backgroundAlertConfigs); }));
    // An empty list is written out as such rather than left without an entry.
    EXPECT_EQ(platform.secureStore.value(store_keys::backgroundAlertConfigs), QStringLiteral("[]"));
    EXPECT_FALSE(home->monitor().isPollTimerActive());

    // The first system with alerts on starts polling with monitoring off, and only alert requests go out.
    addUnit(true);
    home->frameDrawn();
    ASSERT_TRUE(waitUntil([this] { return !units[0]->requests(RequestKind::alerts).empty(); }));
    EXPECT_TRUE(home->monitor().alertRuntimeActive());
    EXPECT_TRUE(home->monitor().isPollTimerActive());
    EXPECT_TRUE(units[0]->requests(RequestKind::status).empty());
    EXPECT_EQ(platform.notifications.startCount, 1);

    // Switching it off again stops polling.
    provider().updateConfiguration(
        provider().configurations()[0].copyWith({.enableAlertNotifications = false}));
    home->frameDrawn();
    EXPECT_TRUE(waitUntil([this] { return !home->monitor().isPollTimerActive(); }));
}

// The check is suspended while its screen is destroyed, and on resuming it must neither open a
// console nor show a dialog.
TEST_F(HomeFixture, TheScreenGoingAwayMidCheckOpensNothing) {
    const Configuration config = addUnit();
    // The delay keeps the status answer outstanding while the screen is replaced.
    units[0]->setFault(RequestKind::status, {.delay = 100ms});
    openHome();
    auto check = home->openConfiguration(config);
    navigator.replaceAll(QStringLiteral("SplashScreen"), new QObject);
    // Qt holds deferred deletions back until control returns to an event loop, so they are
    // delivered by hand; the screen is then gone while the check is still pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(home.isNull());
    // Runs the check to its end, because its steps after the answer are the ones that must do
    // nothing.
    QCoro::waitFor(std::move(check));
    EXPECT_EQ(navigator.calls().size(), 1) << "only the replacement";
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace
} // namespace nubrela::testing
