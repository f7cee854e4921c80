#include "app/monitoring/monitoring_cycle.h"
#include "home_screen_parts.h"
#include "tests/support/log_capture.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <stdexcept>

namespace nubrela::testing {
namespace {

using sim::RequestKind;

TEST_F(HomeScreenParts, ACycleAsksEachUnitOneThingAtATimeAndCommitsOnce) {
    // Answers gathered past the cycle's end: its own commit is the only redraw.
    durations.statusRedrawGathering = 1h;
    makeMonitor();
    std::vector<Configuration> configs;
    for (int i = 0; i < 3; ++i) configs.push_back(addUnit(true, 2));
    // Each status answer is held until all three units have been asked: a short delay instead
    // let the first answer end before the third request began on a busy machine.
    for (auto &unit : units) unit->setFault(RequestKind::status, {.holdUntilCleared = true});
    int redraws = 0;
    QObject::connect(monitor.get(), &StatusMonitor::changed, [&] { ++redraws; });
    switchMonitoring(true);
    monitor->stopPolling();
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(units.begin(), units.end(),
                           [](const auto &unit) { return !unit->requests(RequestKind::status).empty(); });
    })) << "the three status requests";
    for (auto &unit : units) unit->clearFault(RequestKind::status);
    waitForCycleEnd();

    for (const auto &unit : units) {
        const auto requests = unit->requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].kind, RequestKind::status);
        EXPECT_EQ(requests[0].param("nbr"), "status");
        EXPECT_EQ(requests[1].kind, RequestKind::alerts);
        EXPECT_GE(requests[1].started, requests[0].finished);
    }
    // The three units were asked side by side, not one after another.
    EXPECT_EQ(mostInFlightTogether(allRequests(units)), 3);

    EXPECT_EQ(redraws, 2); // the preference read, then the cycle's one commit
    for (const Configuration &config : configs) {
        EXPECT_EQ(monitor->shownStatus(config.id()), ConfigMonitorStatus::ok);
        EXPECT_EQ(monitor->unreadAlertsCount(config.id()), 2);
    }
    EXPECT_EQ(service.shown.size(), 3);
    EXPECT_EQ(events, (QStringList{QStringLiteral("badge 6"), QStringLiteral("beep")}));
}

TEST_F(HomeScreenParts, UnitsThatNeverAnswerDoNotDelayTheSoundOnes) {
    // The dead ones first in the list: asked one after another, they would hold up all the rest.
    // The live statuses' own redraw is another test's: here they wait for the cycle's end.
    durations.statusRedrawGathering = 1h;
    makeMonitor();
    std::vector<Configuration> dead, sound;
    for (int i = 0; i < 5; ++i) {
        dead.push_back(addUnit(true, 1));
        units.back()->setFaultForAll(sim::Fault{.neverAnswer = true});
    }
    for (int i = 0; i < 5; ++i) sound.push_back(addUnit(true, 1));
    int redraws = 0;
    QObject::connect(monitor.get(), &StatusMonitor::changed, [&] { ++redraws; });

    const auto start = std::chrono::steady_clock::now();
    switchMonitoring(true);
    monitor->stopPolling();
    ASSERT_TRUE(waitUntil([&] { return service.shown.size() == 5; }, durations.statusRequestLimit));
    const auto soundDone = std::chrono::steady_clock::now();
    EXPECT_LT(soundDone - start, durations.statusRequestLimit);
    for (const Configuration &config : sound)
        EXPECT_EQ(QCoro::waitFor(tracking.loadUnreadAlerts(config.id())).size(), 1);
    for (std::size_t i = 5; i < units.size(); ++i) {
        const auto asked = units[i]->requests();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_LT(asked[1].finished - start, durations.statusRequestLimit);
    }

    // A dead unit costs its own two probes, the retry delay and its alert fetch; the five of them
    // side by side cost that once, not five times.
    const auto oneDeadUnit =
        2 * durations.statusRequestLimit + durations.probeRetryDelay + durations.validationRequestLimit;
    waitForCycleEnd(5 * oneDeadUnit);
    ASSERT_FALSE(monitor->isPolling());
    EXPECT_LT(std::chrono::steady_clock::now() - start, oneDeadUnit + oneDeadUnit / 2);

    EXPECT_EQ(redraws, 2); // the preference read, then one commit with every status in it
    for (const Configuration &config : dead)
        EXPECT_EQ(monitor->shownStatus(config.id()), ConfigMonitorStatus::unreachable);
    for (const Configuration &config : sound) {
        EXPECT_EQ(monitor->shownStatus(config.id()), ConfigMonitorStatus::ok);
        EXPECT_EQ(monitor->unreadAlertsCount(config.id()), 1);
    }
    EXPECT_EQ(events, (QStringList{QStringLiteral("badge 5"), QStringLiteral("beep")}));
}

TEST_F(HomeScreenParts, ALiveStatusIsDrawnWhileADeadUnitStillHoldsTheCycle) {
    // The dead unit's probe would hold the cycle for a minute: only its stop below ends it.
    durations.statusRequestLimit = 60s;
    durations.statusRedrawGathering = 20ms;
    makeMonitor();
    const Configuration dead = addUnit(true, 1);
    units.back()->setFaultForAll(sim::Fault{.neverAnswer = true});
    const Configuration live = addUnit(true, 1);
    bool drawnDuringTheCycle = false;
    QObject::connect(monitor.get(), &StatusMonitor::changed, [&] {
        if (monitor->isPolling() && monitor->shownStatus(live.id()) == ConfigMonitorStatus::ok)
            drawnDuringTheCycle = true;
    });
    switchMonitoring(true);
    monitor->stopPolling();

    ASSERT_TRUE(waitUntil([&] { return drawnDuringTheCycle; }, 30s));
    EXPECT_TRUE(monitor->isPolling());
    EXPECT_EQ(monitor->shownStatus(dead.id()), ConfigMonitorStatus::unknown);
    // The live unit's notified alert is counted, on the card and the badge, without waiting for
    // the cycle's end; only the beep does.
    ASSERT_TRUE(waitUntil(
        [&] { return service.shown.size() == 1 && events == QStringList{QStringLiteral("badge 1")}; }, 30s))
        << "the live unit's notification and its badge";
    EXPECT_EQ(monitor->unreadAlertsCount(live.id()), 1);
    EXPECT_TRUE(monitor->isPolling());

    units[0]->stop();
    waitForCycleEnd(30s);
    ASSERT_FALSE(monitor->isPolling());
    EXPECT_EQ(monitor->shownStatus(dead.id()), ConfigMonitorStatus::unreachable);
    EXPECT_EQ(monitor->unreadAlertsCount(live.id()), 1);
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("badge 1"), QStringLiteral("badge 1"), QStringLiteral("beep")}));
}

TEST_F(HomeScreenParts, StatusesAnsweredWithinTheGatheringShareOneRedraw) {
    durations.statusRequestLimit = 60s;
    durations.statusRedrawGathering = 1h; // never over while the test looks
    makeMonitor();
    addUnit(false);
    units.back()->setFaultForAll(sim::Fault{.neverAnswer = true});
    std::vector<Configuration> live;
    for (int i = 0; i < 4; ++i) live.push_back(addUnit(false));
    switchMonitoring(true);
    monitor->stopPolling();
    int redraws = 0;
    QObject::connect(monitor.get(), &StatusMonitor::changed, [&] { ++redraws; });

    ASSERT_TRUE(waitUntil([&] { return monitor->configStatuses().size() == 4; }, 30s));
    EXPECT_EQ(redraws, 0); // four answers, and the one redraw they share is still to come
    units[0]->stop();
    waitForCycleEnd(30s);
    EXPECT_EQ(redraws, 1); // the cycle's end draws what was still waiting, once
    for (const Configuration &config : live)
        EXPECT_EQ(monitor->shownStatus(config.id()), ConfigMonitorStatus::ok);
}

TEST_F(HomeScreenParts, TheCapHoldsAndAUnitIsNeverAskedTwoThingsAtOnce) {
    durations.unitsAskedAtOnce = 3;
    makeMonitor();
    std::vector<Configuration> configs;
    for (int i = 0; i < 7; ++i) configs.push_back(addUnit(true, 1));
    // Two more systems on the first unit: the unit still gets one request at a time.
    configs.push_back(addSystemOnSameUnit(configs[0]));
    configs.push_back(addSystemOnSameUnit(configs[0]));
    for (auto &unit : units) unit->setFaultForAll(sim::Fault{.delay = 40ms});
    switchMonitoring(true);
    monitor->stopPolling();
    waitForCycleEnd();

    const auto requests = allRequests(units);
    ASSERT_EQ(requests.size(), 2 * configs.size());
    EXPECT_EQ(mostInFlightTogether(requests), 3);
    for (std::size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(units[i]->maxConcurrentRequests(), 1);
    }
    EXPECT_EQ(units[0]->requests().size(), 6u);
    for (const Configuration &config : configs)
        EXPECT_EQ(monitor->shownStatus(config.id()), ConfigMonitorStatus::ok);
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
    // The cycle lasts until the test lets the answer go, and the ticks are counted as they come:
    // nothing here depends on how fast the machine is.
    durations.statusRequestLimit = 1h;
    makeMonitor();
    addUnit(false);
    units[0]->setFault(RequestKind::status, {.holdUntilCleared = true});
    switchMonitoring(true);
    auto *ticker = monitor->findChild<QTimer *>();
    ASSERT_NE(ticker, nullptr);
    int ticks = 0;
    QObject::connect(ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }, 60s)) << "the ticks during the held cycle";
    EXPECT_EQ(units[0]->requests(RequestKind::status).size(), 1u) << "a tick started a cycle within one";

    // With the ticker held, the cycle's end starts nothing: the ticks it swallowed were not queued.
    ticker->stop();
    units[0]->clearFault(RequestKind::status);
    ASSERT_TRUE(waitUntil([&] { return !monitor->isPolling(); }, 60s)) << "the end of the held cycle";
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(units[0]->requests(RequestKind::status).size(), 1u);

    // The next tick starts the next cycle.
    ticker->start();
    EXPECT_TRUE(waitUntil([&] { return units[0]->requests(RequestKind::status).size() == 2; }, 60s))
        << "the cycle of the first tick after the end";
    monitor->stopPolling();
    waitForCycleEnd();
    EXPECT_EQ(units[0]->maxConcurrentRequests(), 1);
}

TEST_F(HomeScreenParts, ADeletionDuringACycleEndsItWithoutACommit) {
    durations.statusRequestLimit = 1h;    // the first unit's answer is held until the test lets it go
    durations.statusRedrawGathering = 1h; // only commits of the cycle's end are redraws here
    makeMonitor();
    const Configuration first = addUnit(false);
    const Configuration second = addUnit(true, 1);
    const Configuration third = addUnit(true, 1);
    units[0]->setFault(RequestKind::status, {.holdUntilCleared = true});
    switchMonitoring(true);
    monitor->stopPolling();
    int redraws = 0;
    QObject::connect(monitor.get(), &StatusMonitor::changed, [&] { ++redraws; });

    ASSERT_TRUE(waitUntil(
        [&] {
            return !units[0]->requests(RequestKind::status).empty() &&
                   monitor->configStatuses().contains(third.id());
        },
        60s))
        << "the cycle's probe of the first unit, and the third's answer";
    // As the home screen deletes: off the list, then out of the monitor.
    provider.removeConfiguration(third.id());
    monitor->forgetConfiguration(third.id());
    redraws = 0;
    units[0]->clearFault(RequestKind::status);
    waitForCycleEnd(60s);
    ASSERT_FALSE(monitor->isPolling());
    EXPECT_EQ(redraws, 0);
    // The first unit answered after the deletion and is still listed: its status stands; the
    // deleted system's never comes back. The second system's alert was notified, so its list is
    // the one in memory, waiting for the gathering's redraw and badge like a status.
    EXPECT_EQ(monitor->shownStatus(first.id()), ConfigMonitorStatus::ok);
    EXPECT_FALSE(monitor->configStatuses().contains(third.id()));
    EXPECT_EQ(monitor->unreadAlertsByConfig().keys(), QStringList{second.id()});
    EXPECT_TRUE(badge.counts.isEmpty());
    units[2]->clearRequests();

    // The next cycle starts clean over the new list.
    QCoro::waitFor(monitor->pollAllOnce());
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(monitor->configStatuses().size(), 2);
    EXPECT_TRUE(units[2]->requests().empty());
}

TEST_F(HomeScreenParts, ACycleEndedByAnErrorOfAnotherPartIsNotCommittedAndTheLogSaysWhy) {
    addUnit(true, 1);
    LogCapture log(QStringLiteral("nubrela.monitoring.warning=true"));
    CycleRequest request{
        .configurations = provider,
        .tracking = tracking,
        .durations = durations,
        .probesWanted = []() -> bool { throw std::runtime_error("the screen's question broke"); },
        .alertsHeldBack = {},
        .statusAnswered = {}};
    const CycleOutcome outcome = QCoro::waitFor(askEveryUnit(std::move(request)));
    EXPECT_FALSE(outcome.complete);
    EXPECT_TRUE(
        log.contains(QStringLiteral("nubrela.monitoring: A monitoring cycle ended without its results: "
                                    "the screen's question broke")))
        << log.text().toStdString();
}

TEST_F(HomeScreenParts, NewAlertsOnTwoSystemsGiveOneBeepAfterTheBadge) {
    durations.statusRedrawGathering = 1h; // the badge of the cycle's end only, on a loaded machine too
    makeMonitor();
    addUnit(true, 1);
    addUnit(true, 1);
    monitor->setAlertRuntimeActive(true);
    QCoro::waitFor(monitor->pollAllOnce());
    EXPECT_EQ(events, (QStringList{QStringLiteral("badge 2"), QStringLiteral("beep")}));
    EXPECT_EQ(service.shown.size(), 2);

    QCoro::waitFor(monitor->pollAllOnce()); // nothing new: no notification, no beep
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("badge 2"), QStringLiteral("beep"), QStringLiteral("badge 2")}));
    EXPECT_EQ(service.shown.size(), 2);
}

TEST_F(HomeScreenParts, AScreenGoneDuringACycleGetsNoCommitButItsAlertsAreKept) {
    const Configuration config = addUnit(true, 1);
    durations.validationRequestLimit = 1h; // the alerts are held until the screen has gone
    makeMonitor();
    units[0]->setFault(RequestKind::alerts, {.holdUntilCleared = true});
    monitor->setAlertRuntimeActive(true);
    monitor->pollAllOnce();
    ASSERT_TRUE(waitUntil([&] { return !units[0]->requests(RequestKind::alerts).empty(); }, 60s))
        << "the cycle's alert request";
    monitor.reset();
    units[0]->clearFault(RequestKind::alerts);
    ASSERT_TRUE(waitUntil([&] { return service.shown.size() == 1; }, 60s)) << "the alert's notification";
    ASSERT_TRUE(
        waitUntil([&] { return QCoro::waitFor(tracking.loadUnreadAlerts(config.id())).size() == 1; }, 60s))
        << "the alert kept as unread";
    ASSERT_TRUE(waitForQueuedWork());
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
    // Two cycles at least: the ticks go on without status monitoring.
    ASSERT_TRUE(waitUntil([&] { return units[0]->requests(RequestKind::alerts).size() >= 2; }, 60s))
        << "the alert requests of two cycles";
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
