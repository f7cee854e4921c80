#pragma once

#include "app/models/configuration.h"
#include "app/models/durations.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_runtime.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_alert_sound_player.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/configuration_provider.h"
#include "tests/support/event_loop_waits.h"
#include "tests/support/monitoring_stack.h"
#include "tests/support/short_durations.h"
#include "tests/support/simulated_units.h"

#include "unit_simulator.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace nubrela::testing {

using namespace std::chrono_literals;

// The most requests that any of the units had in flight at the same moment, all units together.
inline int mostInFlightTogether(const std::vector<sim::RecordedRequest> &requests) {
    std::vector<std::pair<std::chrono::steady_clock::time_point, int>> edges;
    for (const auto &request : requests) {
        edges.emplace_back(request.started, +1);
        edges.emplace_back(request.finished, -1);
    }
    // An answer handed over at the very moment the next request arrives is not an overlap.
    std::sort(edges.begin(), edges.end());
    int now = 0, most = 0;
    for (const auto &edge : edges) most = std::max(most, now += edge.second);
    return most;
}

// Every request that reached any of the units, in the order they arrived.
inline std::vector<sim::RecordedRequest>
allRequests(const std::vector<std::unique_ptr<sim::UnitSimulator>> &units) {
    std::vector<sim::RecordedRequest> all;
    for (const auto &unit : units) {
        const auto requests = unit->requests();
        all.insert(all.end(), requests.begin(), requests.end());
    }
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.started < b.started; });
    return all;
}

// What the home screen's state owns and drives, with the process-wide parts beside it, against
// simulated units on loopback. The beep and the badge write to one log, to show their order.
class HomeScreenParts : public ::testing::Test, protected MonitoringStack {
protected:
    HomeScreenParts()
        : MonitoringStack(shortDurations()) {
        badge.onSet = [this](int count) { events.append(QStringLiteral("badge %1").arg(count)); };
        player->onPlay = [this] { events.append(QStringLiteral("beep")); };
        makeMonitor();
    }

    // A new monitor (and runtime beside it) that takes `durations` as they stand now.
    void makeMonitor() {
        runtime.reset();
        monitor =
            std::make_unique<StatusMonitor>(provider, preferences, tracking, notifications, *beep, durations);
        runtime = std::make_unique<AlertRuntime>(*monitor, tracking, notifications, secureStore, preferences,
                                                 [](std::function<void()> callback) { callback(); });
    }

    ~HomeScreenParts() override {
        if (monitor) monitor->stopPolling();
        waitForCycleEnd();
        runtime.reset();
        monitor.reset();
        // A cycle left over from a screen that went away still finishes its alert work.
        sleepFor(50ms);
        for (auto &unit : units) unit->stop();
    }

    Configuration addUnit(bool alertsOn, int alerts = 0, sim::UnitOptions options = {}) {
        Configuration config = startSimulatedUnit(units, alertsOn, options);
        for (int i = 0; i < alerts; ++i)
            units.back()->addAlert(
                {{"id", i + 1}, {"device", "Sensore " + std::to_string(i + 1)}, {"state", "ALLARME"}});
        provider.addConfiguration(config);
        return config;
    }

    // A second system on the unit of `other`: the same host and port under another id.
    Configuration addSystemOnSameUnit(const Configuration &other) {
        Configuration::Fields fields;
        fields.name = other.name() + QStringLiteral(" bis");
        fields.url = other.url();
        fields.port = other.port();
        fields.username = other.username();
        fields.password = other.password();
        fields.enableAlertNotifications = other.enableAlertNotifications();
        Configuration config(fields);
        provider.addConfiguration(config);
        return config;
    }

    void switchMonitoring(bool on) {
        preferences.seed(store_keys::homeMonitoringEnabled, on);
        QCoro::waitFor(monitor->loadMonitoringPrefAndSetup());
    }

    // Lets a cycle under way (if any) run to its end.
    void waitForCycleEnd(std::chrono::milliseconds limit = 60s) {
        waitUntil([this] { return !monitor || !monitor->isPolling(); }, limit);
    }

    // One whole cycle with no timer running.
    void runOneCycle() {
        monitor->stopPolling();
        waitForCycleEnd();
        QCoro::waitFor(monitor->pollAllOnce());
    }

    QStringList events;
    std::unique_ptr<AlertRuntime> runtime;
    SimulatedUnits units;
};

} // namespace nubrela::testing
