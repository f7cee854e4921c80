/*
 * Exercises what starts, repeats and stops the polling of the status monitor, using fake stores
 * and services from the shared stack. A cycle needs a reason first, either the loaded preference
 * or an active alert runtime. Its trace is one more entry in the fake badge's counts, so the tests
 * compare the length of that list before and after a call. Coroutines are run to their end with
 * QCoro::waitFor before anything is checked.
 */
#include "monitoring_fixtures.h"
#include "tests/support/monitoring_stack.h"

#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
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

// With no configurations, a cycle sends nothing: it clears the unread map and zeroes the badge,
// which is how these tests see that one ran.
class StatusMonitorTest : public ::testing::Test, protected testing::MonitoringStack {};

TEST_F(StatusMonitorTest, ThePreferenceDecidesWhetherToPoll) {
    struct Case {
        const char *name;
        std::optional<QVariant> stored;
        bool wantEnabled;
    };
    // clang-format off
    const Case cases[] = {
        {"absent", std::nullopt, false},
        {"false", QVariant(false), false},
        {"true", QVariant(true), true},
        {"unreadable (a text)", QVariant(QStringLiteral("true")), false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one monitor, so the store and the badge record are reset while the
        // monitor keeps its state. The last case therefore starts with the timer still running
        // from "true", and loading an unreadable value has to stop it.
        preferences = FakePreferencesStore();
        if (c.stored) preferences.seed(store_keys::homeMonitoringEnabled, *c.stored);
        badge.counts.clear();
        int redraws = 0;
        const auto counting = QObject::connect(monitor.get(), &StatusMonitor::changed, [&] { ++redraws; });
        QCoro::waitFor(monitor->loadMonitoringPrefAndSetup());
        EXPECT_TRUE(monitor->monitoringPrefLoaded());
        EXPECT_EQ(monitor->monitoringEnabled(), c.wantEnabled);
        EXPECT_EQ(monitor->isPollTimerActive(), c.wantEnabled);
        EXPECT_EQ(badge.counts.size(), c.wantEnabled ? 1 : 0); // a cycle at once when polling starts
        EXPECT_GE(redraws, 1);
        QObject::disconnect(counting);
    }
}

TEST_F(StatusMonitorTest, ResumedRestartsACycleAtOnceAndDetachedStops) {
    preferences.seed(store_keys::homeMonitoringEnabled, true);
    QCoro::waitFor(monitor->loadMonitoringPrefAndSetup());
    ASSERT_EQ(badge.counts.size(), 1);

    // None of these three states stops the timer or runs a cycle: the count stays at the 1 left by
    // loading.
    for (const AppLifecycleState unchanged :
         {AppLifecycleState::inactive, AppLifecycleState::hidden, AppLifecycleState::paused})
        monitor->handleLifecycle(unchanged);
    EXPECT_TRUE(monitor->isPollTimerActive());
    EXPECT_EQ(badge.counts.size(), 1);

    // The timer is already running here, so the second count shows that resuming polls at once
    // instead of waiting for the next tick.
    monitor->handleLifecycle(AppLifecycleState::resumed);
    EXPECT_TRUE(monitor->isPollTimerActive());
    EXPECT_EQ(badge.counts.size(), 2);

    monitor->handleLifecycle(AppLifecycleState::detached);
    EXPECT_FALSE(monitor->isPollTimerActive());
    EXPECT_EQ(lifecycleStateFromQt(Qt::ApplicationActive), AppLifecycleState::resumed);
}

TEST_F(StatusMonitorTest, AnEmptyListClearsTheUnreadMapAndZeroesTheBadge) {
    // No preference is loaded in this test, so this flag is the cycle's reason to run. Without it
    // pollAllOnce() would leave the map and the badge as they are.
    monitor->setAlertRuntimeActive(true);
    monitor->setUnreadAlerts(QStringLiteral("gone"), {testing::alert(R"({"id":1})")});
    EXPECT_EQ(monitor->totalUnreadAlerts(), 1);
    int redraws = 0;
    // Connected after the list was set, so that only changes signalled by the cycle are counted.
    const auto counting = QObject::connect(monitor.get(), &StatusMonitor::changed, [&] { ++redraws; });
    QCoro::waitFor(monitor->pollAllOnce());
    EXPECT_TRUE(monitor->unreadAlertsByConfig().isEmpty());
    EXPECT_EQ(redraws, 1);
    QObject::disconnect(counting);
    // A single zero also shows that setUnreadAlerts() did not send its own count of 1 to the
    // badge.
    EXPECT_EQ(badge.counts, QList<int>{0});
    EXPECT_FALSE(monitor->isPolling());
}

TEST_F(StatusMonitorTest, NoCycleBeforeThereIsAReasonForOne) {
    QCoro::waitFor(monitor->pollAllOnce());
    monitor->refreshPollingTimer();
    EXPECT_FALSE(monitor->isPollTimerActive());
    EXPECT_TRUE(badge.counts.isEmpty());
    EXPECT_EQ(monitor->shownStatus(QStringLiteral("any")), ConfigMonitorStatus::unknown);
}

} // namespace
} // namespace nubrela
