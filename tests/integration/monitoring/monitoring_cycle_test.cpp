#include "home_screen_parts.h"

namespace nubrela::testing {
namespace {

using sim::RequestKind;

TEST_F(HomeScreenParts, ACycleAsksOneUnitAtATimeAndCommitsOnce) {
    std::vector<Configuration> configs;
    for (int i = 0; i < 3; ++i) configs.push_back(addUnit(true, 2));
    for (auto &unit : units) unit->setFaultForAll(sim::Fault{.delay = 20ms});
    switchMonitoring(true);
    int redraws = 0;
    QObject::connect(monitor.get(), &StatusMonitor::changed, [&] { ++redraws; });
    monitor->stopPolling();
    waitForCycleEnd();

    const auto requests = allRequests(units);
    ASSERT_EQ(requests.size(), 6u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].kind, i % 2 == 0 ? RequestKind::status : RequestKind::alerts);
        if (i > 0) {
            EXPECT_GE(requests[i].started, requests[i - 1].finished); // never two in flight
        }
    }
    EXPECT_EQ(requests[0].param("nbr"), "status");

    EXPECT_EQ(redraws, 1);
    for (const Configuration &config : configs) {
        EXPECT_EQ(monitor->shownStatus(config.id()), ConfigMonitorStatus::ok);
        EXPECT_EQ(monitor->unreadAlertsCount(config.id()), 2);
    }
    EXPECT_EQ(service.shown.size(), 3);
    EXPECT_EQ(events, (QStringList{"badge 6", "beep"}));
}

TEST_F(HomeScreenParts, OnlyAnUnreachableUnitIsProbedASecondTime) {
    struct Case {
        const char *name;
        std::function<void(sim::UnitSimulator &)> setUp;
        std::size_t wantProbes;
        ConfigMonitorStatus want;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"answers ok", [](sim::UnitSimulator &) {}, 1, ConfigMonitorStatus::ok},
        {"not enabled", [](sim::UnitSimulator &u) { u.setEnabled(false); }, 1,
         ConfigMonitorStatus::notEnabled},
        {"refuses the login", [](sim::UnitSimulator &u) { u.setCredentials("other", "secret"); }, 1,
         ConfigMonitorStatus::wrongLogin},
        {"not JSON", [](sim::UnitSimulator &u) { u.setFault(RequestKind::status, {.body = "<html>"}); }, 1,
         ConfigMonitorStatus::unknown},
        {"server error", [](sim::UnitSimulator &u) { u.setFault(RequestKind::status, {.statusCode = 500}); },
         2, ConfigMonitorStatus::unreachable},
    };
    // clang-format on
    std::vector<Configuration> configs;
    for (const Case &c : cases) {
        configs.push_back(addUnit(false));
        c.setUp(*units.back());
    }
    switchMonitoring(true);
    runOneCycle();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto probes = units[i]->requests(RequestKind::status);
        EXPECT_EQ(probes.size(), cases[i].wantProbes * 2); // the cycle at start-up and runOneCycle
        EXPECT_EQ(monitor->shownStatus(configs[i].id()), cases[i].want);
        if (cases[i].wantProbes == 2) {
            // A coarse timer may fire up to 5 % early.
            EXPECT_GE(probes[1].started - probes[0].finished, durations.probeRetryDelay * 9 / 10);
        }
    }
}

TEST_F(HomeScreenParts, ACycleLongerThanTheTickSwallowsTheTicksWithinIt) {
    // 2.5 ticks long: two ticks fall inside each cycle and are skipped, nothing is queued.
    addUnit(false);
    units[0]->setFault(RequestKind::status, {.delay = 500ms});
    switchMonitoring(true);
    sleepFor(1'350ms);
    monitor->stopPolling();
    waitForCycleEnd();

    const auto probes = units[0]->requests(RequestKind::status);
    ASSERT_EQ(probes.size(), 3u);
    for (std::size_t i = 1; i < probes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(probes[i].started, probes[i - 1].finished);
        // The next cycle starts at the first tick after the previous one ended: the third tick.
        const auto gap =
            std::chrono::duration_cast<std::chrono::milliseconds>(probes[i].started - probes[i - 1].started);
        EXPECT_GE(gap, 550ms);
        EXPECT_LT(gap, 780ms);
    }
    EXPECT_EQ(units[0]->maxConcurrentRequests(), 1);
}

TEST_F(HomeScreenParts, ADeletionDuringACycleEndsItWithoutACommit) {
    addUnit(false);
    addUnit(true, 1);
    const Configuration third = addUnit(true, 1);
    units[0]->setFault(RequestKind::status, {.delay = 300ms});
    switchMonitoring(true);
    monitor->stopPolling();
    int redraws = 0;
    QObject::connect(monitor.get(), &StatusMonitor::changed, [&] { ++redraws; });

    sleepFor(100ms);
    provider.removeConfiguration(third.id());
    waitForCycleEnd();
    EXPECT_EQ(redraws, 0);
    EXPECT_TRUE(monitor->configStatuses().isEmpty());
    EXPECT_TRUE(badge.counts.isEmpty());
    EXPECT_TRUE(units[1]->requests().empty());
    EXPECT_TRUE(units[2]->requests().empty());

    // The next cycle starts clean over the new list.
    QCoro::waitFor(monitor->pollAllOnce());
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(monitor->configStatuses().size(), 2);
    EXPECT_TRUE(units[2]->requests().empty());
}

TEST_F(HomeScreenParts, NewAlertsOnTwoSystemsGiveOneBeepAfterTheBadge) {
    addUnit(true, 1);
    addUnit(true, 1);
    monitor->setAlertRuntimeActive(true);
    QCoro::waitFor(monitor->pollAllOnce());
    EXPECT_EQ(events, (QStringList{"badge 2", "beep"}));
    EXPECT_EQ(service.shown.size(), 2);

    QCoro::waitFor(monitor->pollAllOnce()); // nothing new: no notification, no beep
    EXPECT_EQ(events, (QStringList{"badge 2", "beep", "badge 2"}));
    EXPECT_EQ(service.shown.size(), 2);
}

TEST_F(HomeScreenParts, AScreenGoneDuringACycleGetsNoCommitButItsAlertsAreKept) {
    const Configuration config = addUnit(true, 1);
    units[0]->setFault(RequestKind::alerts, {.delay = 200ms});
    monitor->setAlertRuntimeActive(true);
    monitor->pollAllOnce();
    sleepFor(50ms);
    monitor.reset();
    sleepFor(400ms);
    EXPECT_EQ(service.shown.size(), 1);
    EXPECT_EQ(QCoro::waitFor(tracking.loadUnreadAlerts(config.id())).size(), 1);
    EXPECT_TRUE(badge.counts.isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(HomeScreenParts, WithMonitoringOffOnlyAlertRequestsAreSent) {
    const Configuration watched = addUnit(true, 1);
    addUnit(false);
    QCoro::waitFor(monitor->loadMonitoringPrefAndSetup());
    runtime->scheduleAlertRuntimeSync(provider.configurations());
    sleepFor(500ms);
    monitor->stopPolling();
    waitForCycleEnd();

    EXPECT_GE(units[0]->requests(RequestKind::alerts).size(), 2u);
    EXPECT_TRUE(units[0]->requests(RequestKind::status).empty());
    EXPECT_TRUE(units[1]->requests().empty());
    EXPECT_EQ(monitor->shownStatus(watched.id()), ConfigMonitorStatus::unknown);
    EXPECT_EQ(monitor->unreadAlertsCount(watched.id()), 1);
}

} // namespace
} // namespace nubrela::testing
