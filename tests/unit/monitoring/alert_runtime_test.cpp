/*
 * Exercises the way from a list of configurations to the stored background list. AlertRuntime
 * reduces a list to a fingerprint of its alert-relevant members, defers the synchronisation to the
 * next frame, and there writes the list to the secure store. The fixture collects the requested
 * frame callbacks in a vector, so a test decides when a frame happens, or destroys the runtime
 * before it does. Where the frame does not matter, syncAlertRuntime() is awaited directly.
 */
#include "monitoring_fixtures.h"
#include "tests/support/event_loop_waits.h"
#include "tests/support/monitoring_stack.h"

#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_runtime.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/configuration_provider.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using testing::config;

TEST(AlertSyncFingerprint, ElevenMembersAndOnlyAlertRelevantChangesCount) {
    const Configuration base = config(QStringLiteral("cfg"), QStringLiteral("Centrale"), false);
    const QString fingerprint = AlertRuntime::buildAlertSyncFingerprint({base});
    // Compared as text, so the order of the members is fixed as well as their values: a reordering
    // would make an unchanged list look changed.
    EXPECT_EQ(
        fingerprint,
        QStringLiteral(
            R"([{"id":"cfg","name":"Centrale","url":"127.0.0.1","port":1,"username":"admin","password":"admin",)"
            R"("useHttps":false,"enableWebServerAuth":false,"webServerUsername":"","webServerPassword":"",)"
            R"("enableAlertNotifications":false}])"));
    EXPECT_EQ(AlertRuntime::buildAlertSyncFingerprint({}), QStringLiteral("[]"));

    struct Case {
        const char *name;
        Configuration::Changes change;
        // True where the change must give another fingerprint and with it a new synchronisation;
        // the display settings must leave it as it is.
        bool counts;
    };
    // clang-format off
    const Case cases[] = {
        {"visuale", {.enableVisuale = true, .visuale = QStringLiteral("v")}, false},
        {"useMobileUI", {.useMobileUI = false}, false},
        {"password", {.password = QStringLiteral("new")}, true},
        {"alert notifications", {.enableAlertNotifications = true}, true},
        {"web-server password", {.webServerPassword = QStringLiteral("w")}, true},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AlertRuntime::buildAlertSyncFingerprint({base.copyWith(c.change)}) != fingerprint,
                  c.counts);
    }
}

// The home screen's parts, with no system wanting alerts, so that no cycle reaches the network.
class AlertRuntimeTest : public ::testing::Test, protected testing::MonitoringStack {
protected:
    AlertRuntimeTest() {
        // The last argument is how the runtime asks for a frame. Here the callback is just queued,
        // and drawFrame() runs it.
        runtime = std::make_unique<AlertRuntime>(
            *monitor, tracking, notifications, secureStore, preferences,
            [this](std::function<void()> callback) { pendingFrames.push_back(std::move(callback)); });
    }

    void drawFrame() {
        // Taken out of the member first, so that a callback asking for another frame adds to an
        // empty queue instead of growing the vector being walked. That request then waits for the
        // next drawFrame().
        auto callbacks = std::move(pendingFrames);
        pendingFrames.clear();
        for (auto &callback : callbacks) callback();
        // The callbacks may start work that goes on in the event loop; it has to finish before a
        // test looks at the stores.
        ASSERT_TRUE(testing::waitForQueuedWork());
    }

    std::vector<std::function<void()>> pendingFrames;
    // Held by pointer so that a test can end the runtime while its callback still waits in
    // pendingFrames.
    std::unique_ptr<AlertRuntime> runtime;
};

TEST_F(AlertRuntimeTest, ManyRedrawsOfOneListGiveOneSynchronisation) {
    const ConfigurationList list{config(QStringLiteral("a"), QStringLiteral("A"), false)};
    for (int i = 0; i < 5; ++i) runtime->scheduleAlertRuntimeSync(list);
    runtime->scheduleAlertRuntimeSync({list[0].copyWith({.useMobileUI = false})});
    // Six requests have come in, the last one differing in useMobileUI, which the fingerprint
    // leaves out: one frame is asked for and one write follows.
    EXPECT_EQ(pendingFrames.size(), 1u);
    drawFrame();
    EXPECT_EQ(secureStore.writesTo(store_keys::backgroundAlertConfigs).size(), 1);

    runtime->scheduleAlertRuntimeSync({list[0].copyWith({.password = QStringLiteral("changed")})});
    drawFrame();
    const QStringList writes = secureStore.writesTo(store_keys::backgroundAlertConfigs);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes.last(),
              encodeConfigurations({list[0].copyWith({.password = QStringLiteral("changed")})}));
}

TEST_F(AlertRuntimeTest, NothingRunsWhenTheScreenIsGoneBeforeTheFrame) {
    runtime->scheduleAlertRuntimeSync({config(QStringLiteral("a"), QStringLiteral("A"), false)});
    // The queued callback outlives the runtime and is still called by drawFrame(), so it has to
    // notice that its runtime is gone and do nothing.
    runtime.reset();
    drawFrame();
    EXPECT_TRUE(secureStore.writesTo(store_keys::backgroundAlertConfigs).isEmpty());
}

TEST_F(AlertRuntimeTest, StoresTheBackgroundListAndRemovesTheOldCopyOnlyAfterASuccessfulWrite) {
    struct Case {
        const char *name;
        bool secureWriteFails;
        bool wantLegacyKept;
    };
    // The failing case has to come first: both rounds share one secure store, and after a
    // successful write the key would be there whatever the second round did.
    for (const Case &c :
         {Case{"secure write fails", true, true}, Case{"secure write succeeds", false, false}}) {
        SCOPED_TRACE(c.name);
        // The old copy lies in the preferences under the same key name. It is seeded in each
        // round, since a successful synchronisation removes it.
        preferences.seed(store_keys::backgroundAlertConfigs, QStringLiteral("[]"));
        secureStore.clearFailures();
        if (c.secureWriteFails) secureStore.setFailing(FakeSecureStore::Operation::write);
        QCoro::waitFor(runtime->syncAlertRuntime({config(QStringLiteral("a"), QStringLiteral("A"), false)}));
        EXPECT_EQ(preferences.contains(store_keys::backgroundAlertConfigs), c.wantLegacyKept);
        EXPECT_EQ(secureStore.contains(store_keys::backgroundAlertConfigs), !c.secureWriteFails);
    }
}

TEST_F(AlertRuntimeTest, DeletingEverySystemStoresAnEmptyListAndZeroesTheBadge) {
    QCoro::waitFor(tracking.appendUnreadAlerts(config(QStringLiteral("a"), QStringLiteral("A")),
                                               {testing::alert(R"({"id":1})")}));
    QCoro::waitFor(runtime->syncAlertRuntime({}));
    EXPECT_EQ(secureStore.value(store_keys::backgroundAlertConfigs), QStringLiteral("[]"));
    // One unread alert of the deleted system is still stored, yet the badge is set to 0, because
    // the count runs over the systems in the list and there are none.
    EXPECT_EQ(badge.counts, QList<int>{0});
    EXPECT_FALSE(monitor->alertRuntimeActive());
    EXPECT_FALSE(monitor->isPollTimerActive());
    EXPECT_EQ(service.startCount, 0);
}

} // namespace
} // namespace nubrela
