/*
 * Follows alerts from the simulated units to everything the operator sees: the dialog, the bell on
 * each card, the app badge and the notifications. A test adds units and alerts, opens the home
 * screen, then runs a monitoring cycle, which fetches the alerts and records the unread ones; the
 * screen must be open first because the cycle runs on its monitor. The tests then open the dialog,
 * import a list or hold back the store, and check that the stored list, the monitor's counts, the
 * cards and the badge still agree.
 */
#include "home_fixture.h"

#include "app/models/json_text.h"
#include "app/monitoring/alert_tracking.h"

#include <QFile>
#include <QScopeGuard>

namespace nubrela::testing {
namespace {

// The alerts arrive with ids 1, 2, 3 but are dated 1, 3 and 2 May, so the expected order 2, 3, 1
// can come neither from the ids nor from the order of arrival.
TEST_F(HomeFixture, TheAlertsDialogShowsTheNewestFirstWithTheirLines) {
    const Configuration config = addUnit(true);
    units[0]->addAlert({{"id", 1},
                        {"device", " Sensore 1 "},
                        {"interface", "Zona 1"},
                        {"state", "ALLARME"},
                        {"time", "2024-05-01 10:00:00"}});
    units[0]->addAlert(
        {{"id", 2}, {"device", "Sensore 2"}, {"interface", "   "}, {"time", "2024-05-03 08:00:00"}});
    units[0]->addAlert({{"id", 3}, {"state", "GUASTO"}, {"time", "2024-05-02 23:59:59"}});
    openHome();
    runOneCycle();

    // The fake dialog is not told to stay open here, so this call runs to its end and the content
    // remains available for the checks.
    QCoro::waitFor(home->showConfigAlertsDialog(config));
    ASSERT_EQ(dialogs.shownKinds(), QStringList{QStringLiteral("alerts")});
    const AlertsDialogContent &content = dialogs.shown()[0].alerts;
    EXPECT_EQ(content.title, tr("active_alerts_title"));
    EXPECT_EQ(content.systemName, config.name());
    EXPECT_EQ(content.okText, tr("ok"));

    // Flattens a box to "label: value" strings, so one comparison covers which lines are there,
    // their order and their text.
    auto lines = [](const AlertBox &box) {
        QStringList out;
        for (const AlertLine &line : box) out << line.label + QStringLiteral(": ") + line.value;
        return out;
    };
    ASSERT_EQ(content.boxes.size(), 3);
    // A blank or missing member leaves its line out; values are trimmed.
    EXPECT_EQ(lines(content.boxes[0]),
              (QStringList{tr("alert_device") + QStringLiteral(": Sensore 2"),
                           tr("alert_time") + QStringLiteral(": 2024-05-03 08:00:00")}));
    EXPECT_EQ(lines(content.boxes[1]),
              (QStringList{tr("alert_state") + QStringLiteral(": GUASTO"),
                           tr("alert_time") + QStringLiteral(": 2024-05-02 23:59:59")}));
    EXPECT_EQ(lines(content.boxes[2]),
              (QStringList{tr("alert_device") + QStringLiteral(": Sensore 1"),
                           tr("alert_interface") + QStringLiteral(": Zona 1"),
                           tr("alert_state") + QStringLiteral(": ALLARME"),
                           tr("alert_time") + QStringLiteral(": 2024-05-01 10:00:00")}));
}

// Closing the dialog may mark as read only the alerts it listed. Alerts 1 and 2 are shown, alert
// 10 arrives while the dialog is open, and only 10 may remain unread.
TEST_F(HomeFixture, WhatTheDialogShowedIsReadHoweverItClosesButALaterAlertStaysUnread) {
    const Configuration config = addUnit(true);
    const Configuration other = addUnit(true);
    addAlerts(0, 2);
    addAlerts(1, 4);
    openHome();
    runOneCycle();
    ASSERT_EQ(home->monitor().totalUnreadAlerts(), 6);

    // The dialog stays open while a cycle brings one more alert for the same system.
    dialogs.holdOpen = true;
    // Emptied so that the last count read at the end was set after this point.
    platform.badge.counts.clear();
    // The task is kept and not waited for: it stops at the open dialog, which leaves the test free
    // to run a cycle in the meantime. Waiting here would never get to the release below.
    auto reading = home->showConfigAlertsDialog(config);
    ASSERT_EQ(dialogs.openDialogs(), 1);
    // Id 10 differs from the 1 and 2 already known, so the cycle takes it as a new alert.
    addAlerts(0, 1, 10);
    runOneCycle();
    dialogs.release(); // as a tap outside the dialog would
    QCoro::waitFor(std::move(reading));

    const auto left = QCoro::waitFor(services.alertTracking().loadUnreadAlerts(config.id()));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].memberText("id"), QStringLiteral("10"));
    EXPECT_EQ(home->monitor().unreadAlertsCount(config.id()), 1);
    EXPECT_EQ(home->cards()->cards()[0].unreadAlertsCount, 1);
    EXPECT_EQ(home->cards()->cards()[1].unreadAlertsCount, 4);
    ASSERT_FALSE(platform.badge.counts.isEmpty());
    // One alert left for the first system plus the four untouched ones of the second.
    EXPECT_EQ(platform.badge.counts.last(), 5);
}

// The unit is monitored and has alerts switched on, but reports none, so the call must return
// without showing an empty dialog.
TEST_F(HomeFixture, ABellWithNothingUnreadOpensNothing) {
    const Configuration config = addUnit(true);
    openHome();
    runOneCycle();
    QCoro::waitFor(home->showConfigAlertsDialog(config));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// The imported list does not contain the old system, so its unread alerts, its tracking state and
// its status must all go with it, or the badge would keep counting alerts that no card shows.
TEST_F(HomeFixture, AnImportClearsTheOldSystemsAlertDataMapsAndBadge) {
    const Configuration config = addUnit(true);
    addAlerts(0, 3);
    openHome();
    runOneCycle();
    ASSERT_EQ(home->cards()->cards()[0].unreadAlertsCount, 3);

    const QString file = platform.paths.folder.filePath(QStringLiteral("one.nbr"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"([{"name":"Nuovo","url":"127.0.0.1","port":1,"username":"u","password":"p"}])");
    // Closing flushes the text, so the import reads the whole file.
    out.close();
    platform.fileDialogs.openPath = file;
    platform.badge.counts.clear();
    QCoro::waitFor(home->importConfig());
    ASSERT_TRUE(waitForQueuedWork()); // the redraws the import queued

    ASSERT_EQ(home->cards()->count(), 1);
    EXPECT_EQ(home->cards()->cards()[0].name, QStringLiteral("Nuovo"));
    EXPECT_EQ(home->monitor().totalUnreadAlerts(), 0);
    // Nothing is left of the old system's status, and the new one has not been given any yet.
    EXPECT_TRUE(home->monitor().configStatuses().isEmpty());
    EXPECT_FALSE(platform.preferences.contains(store_keys::unreadAlertsKey(config.id())));
    EXPECT_FALSE(platform.preferences.contains(store_keys::alertStateKey(config.id())));
    // The whole list is compared: the badge is set once, straight to 0, with no count in between.
    EXPECT_EQ(platform.badge.counts, QList<int>{0});
    EXPECT_EQ(dialogs.notices(), QStringList{tr("import_success")});
}

// The counts on screen must follow the notification and not wait for the disk: alerts 4 and 5 show
// on the bell and the badge while their commit is still held, and the store catches up afterwards.
TEST_F(HomeFixture, TheBellAndTheBadgeCountWhatWasNotifiedWhileTheStoreHoldsItsCommits) {
    const Configuration config = addUnit(true);
    addAlerts(0, 3);
    openHome();
    runOneCycle();
    ASSERT_EQ(home->cards()->cards()[0].unreadAlertsCount, 3);

    // As behind another program's lock: the commit of alerts 4 and 5 waits until the test ends it.
    platform.preferences.holdCommits(true);
    // Lets the commits go on every way out, including a failed ASSERT, which returns early. The
    // fixture's destructor waits for the cycle to end, and the cycle cannot end while its commit
    // is held.
    const auto release = qScopeGuard([this] { platform.preferences.holdCommits(false); });
    addAlerts(0, 2, 4);
    platform.badge.counts.clear();
    const qsizetype notifiedBefore = platform.notifications.shown.size();
    // Started without waiting, because the cycle cannot finish until the commits are released
    // further down.
    home->monitor().pollAllOnce();
    // One more notification, not two: the two new alerts of the same system share it.
    ASSERT_TRUE(waitUntil([&] { return platform.notifications.shown.size() == notifiedBefore + 1; }))
        << "the notification of alerts 4 and 5";
    ASSERT_TRUE(waitUntil([&] {
        return home->cards()->cards()[0].unreadAlertsCount == 5 && !platform.badge.counts.isEmpty() &&
               platform.badge.counts.last() == 5;
    })) << "the bell and the badge at 5 while the store holds the commit";
    // Shows that the 5 on screen was reached with a commit still pending, not after a write that
    // had slipped through.
    EXPECT_GE(platform.preferences.waitingCommitCount(), 1);
    EXPECT_EQ(home->monitor().unreadAlertsCount(config.id()), 5);

    platform.preferences.holdCommits(false);
    ASSERT_TRUE(waitUntil([&] { return !home->monitor().isPolling(); })) << "the cycle's end";
    // Once the cycle has ended, the stored list must hold the same five alerts: the three from the
    // first cycle and the two that were held back.
    const std::optional<QString> stored =
        platform.preferences.readText(store_keys::unreadAlertsKey(config.id()));
    ASSERT_TRUE(stored);
    const std::optional<Json> storedList = parseJson(*stored);
    ASSERT_TRUE(storedList && storedList->is_array());
    EXPECT_EQ(storedList->size(), 5u);
    EXPECT_EQ(home->cards()->cards()[0].unreadAlertsCount, 5);
    EXPECT_EQ(platform.badge.counts.last(), 5);
}

// An export followed by an import of the same file replaces the list with identical systems.
// Unlike the import of a different list above, this must keep the unread alerts and the memory of
// what was notified.
TEST_F(HomeFixture, ImportingTheSameListAgainKeepsTheBellsAndNotifiesNothingTwice) {
    const Configuration down = addUnit(true);
    const Configuration up = addUnit(true);
    addAlerts(0, 2);
    addAlerts(1, 1);
    openHome();
    runOneCycle();
    ASSERT_EQ(home->monitor().unreadAlertsCount(down.id()), 2);
    ASSERT_EQ(home->monitor().unreadAlertsCount(up.id()), 1);
    // One notification for each system, though the first has two alerts; the number must still be
    // 2 at the end.
    ASSERT_EQ(platform.notifications.shown.size(), 2);

    const QString file = platform.paths.folder.filePath(QStringLiteral("config.nbr"));
    platform.fileDialogs.savePath = file;
    QCoro::waitFor(home->exportConfig());
    ASSERT_TRUE(QFile::exists(file));
    // Stopped before the import, so its two unread alerts cannot be fetched again: if they are
    // still counted afterwards, they were kept.
    units[0]->stop();
    platform.fileDialogs.openPath = file;
    QCoro::waitFor(home->importConfig());
    ASSERT_TRUE(waitForQueuedWork()); // the redraws the import queued
    ASSERT_EQ(dialogs.notices().last(), tr("import_success"));

    // The same systems: what they had unread stays counted, and what was notified stays notified.
    const auto expectKept = [&](const char *when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(home->cards()->count(), 2);
        EXPECT_EQ(home->cards()->cards()[0].unreadAlertsCount, 2);
        EXPECT_EQ(home->cards()->cards()[1].unreadAlertsCount, 1);
        EXPECT_EQ(home->monitor().totalUnreadAlerts(), 3);
        ASSERT_FALSE(platform.badge.counts.isEmpty());
        EXPECT_EQ(platform.badge.counts.last(), 3);
        EXPECT_EQ(platform.notifications.shown.size(), 2);
        EXPECT_EQ(QCoro::waitFor(services.alertTracking().loadUnreadAlerts(down.id())).size(), 2);
    };
    expectKept("after the import");
    // The running unit reports its old alert again, which must not be notified a second time, and
    // the stopped one gives no answer, which must not clear its two.
    runOneCycle(); // reaches the unit still up only
    ASSERT_TRUE(waitForQueuedWork());
    expectKept("after the next cycle");
}

} // namespace
} // namespace nubrela::testing
