/*
 * Checks that the systems handed to the alert runtime decide whether the monitor's poll timer
 * runs. Each test edits the provider's list, passes it to scheduleAlertRuntimeSync and reads the
 * monitor straight afterwards, which works because the fixture's runtime runs its scheduled
 * callback at once. The timer can be kept going by alert-enabled systems or by status monitoring,
 * so one test covers alerts alone and the other covers both.
 */
#include "home_screen_parts.h"

#include "app/models/json_text.h"

namespace nubrela::testing {
namespace {

using sim::RequestKind;

TEST_F(HomeScreenParts, PollingStartsAndStopsWithTheFirstAndLastAlertEnabledSystem) {
    const Configuration config = addUnit(false, 1);
    QCoro::waitFor(monitor->loadMonitoringPrefAndSetup()); // status monitoring off
    runtime->scheduleAlertRuntimeSync(provider.configurations());
    EXPECT_FALSE(monitor->isPollTimerActive());
    EXPECT_EQ(service.startCount, 0);

    provider.updateConfiguration(config.copyWith({.enableAlertNotifications = true}));
    runtime->scheduleAlertRuntimeSync(provider.configurations());
    EXPECT_TRUE(monitor->alertRuntimeActive());
    EXPECT_TRUE(monitor->isPollTimerActive());
    EXPECT_EQ(service.startCount, 1);
    waitForCycleEnd(); // the cycle that started at once
    EXPECT_EQ(units[0]->requests(RequestKind::alerts).size(), 1u);
    const std::optional<Json> stored = parseJson(secureStore.value(store_keys::backgroundAlertConfigs));
    ASSERT_TRUE(stored && stored->is_array() && stored->size() == 1);
    EXPECT_TRUE((*stored)[0].at("enableAlertNotifications").get<bool>());
    // The unit was set up with one alert, so the finished cycle leaves the badge at 1.
    EXPECT_EQ(badge.counts.last(), 1);

    provider.updateConfiguration(config.copyWith({.enableAlertNotifications = false}));
    runtime->scheduleAlertRuntimeSync(provider.configurations());
    EXPECT_FALSE(monitor->alertRuntimeActive());
    EXPECT_FALSE(monitor->isPollTimerActive());
    EXPECT_EQ(badge.counts.last(), 0); // the list of a system with alerts off is not counted
}

TEST_F(HomeScreenParts, StatusMonitoringKeepsPollingWhenTheLastAlertSystemGoes) {
    const Configuration config = addUnit(true);
    switchMonitoring(true);
    runtime->scheduleAlertRuntimeSync(provider.configurations());
    provider.updateConfiguration(config.copyWith({.enableAlertNotifications = false}));
    runtime->scheduleAlertRuntimeSync(provider.configurations());
    // No system has alerts on now, but status monitoring still needs the timer.
    EXPECT_TRUE(monitor->isPollTimerActive());
}

} // namespace
} // namespace nubrela::testing
