#pragma once

#include "app/features/home/home_screen_state.h"
#include "app/models/configuration.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"
#include "tests/support/event_loop_waits.h"
#include "tests/support/short_durations.h"
#include "tests/support/simulated_units.h"

#include "unit_simulator.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace nubrela::testing {

using namespace std::chrono_literals;

// A screen that another engineer's state stands for: it remembers what it was opened with.
class OpenedScreen : public QObject {
public:
    explicit OpenedScreen(std::optional<Configuration> config)
        : configuration(std::move(config)) {}
    std::optional<Configuration> configuration;
};

// The home screen with its whole context on fakes: the navigator, the dialogs, every platform
// service, the real providers and alert services, and one simulated unit per system.
class HomeFixture : public ::testing::Test {
protected:
    // durations: what the screen's services run with; short ones unless a test needs others.
    explicit HomeFixture(Durations durations = shortDurations())
        : services(platform.services(), durations) {
        QCoro::waitFor(services.configurations().loadConfigurations());
        for (const char *name : {"WebConsoleScreen", "ConfigFormScreen", "SettingsScreen"})
            screens.add(QString::fromLatin1(name), [](ScreenContext &, ScreenArgs args) {
                return new OpenedScreen(std::move(args.configuration));
            });
        const auto record = [this](const char *what) {
            return [this, what](ScreenContext &, const ScreenArgs &args) {
                preparations.append(QString::fromLatin1(what) + QLatin1Char(' ') +
                                    (args.configuration ? args.configuration->id() : QString()));
            };
        };
        screens.addPreparation(QStringLiteral("WebConsoleScreen"), {record("prepare"), record("abandon")});
    }

    ~HomeFixture() override {
        if (home) home->monitor().stopPolling();
        waitUntil([this] { return !home || !home->monitor().isPolling(); });
        for (auto &unit : units) unit->stop();
    }

    ConfigurationProvider &provider() { return services.configurations(); }

    Configuration addUnit(bool alertsOn = false, sim::UnitOptions options = {}) {
        Configuration config = startSimulatedUnit(units, alertsOn, options);
        provider().addConfiguration(config);
        return config;
    }

    void addAlerts(std::size_t unit, int count, int firstId = 1) {
        for (int i = 0; i < count; ++i)
            units[unit]->addAlert(
                {{"id", firstId + i},
                 {"device", "Sensore " + std::to_string(firstId + i)},
                 {"state", "ALLARME"},
                 {"time", "2024-05-0" + std::to_string(1 + (firstId + i) % 9) + " 10:00:00"}});
    }

    HomeScreenState &openHome(std::optional<Configuration> autoDirect = {}) {
        home = new HomeScreenState(screens.context(), std::move(autoDirect));
        navigator.setRoot(QStringLiteral("HomeScreen"), home);
        return *home;
    }

    // One monitoring cycle, with no timer left running.
    void runOneCycle() {
        home->monitor().stopPolling();
        waitUntil([this] { return !home->monitor().isPolling(); });
        QCoro::waitFor(home->monitor().pollAllOnce());
    }

    // As the operator's back button: the page goes, and its state with it.
    void closeTopScreen() {
        navigator.popTop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void switchMonitoring(bool on) { platform.preferences.seed(store_keys::homeMonitoringEnabled, on); }

    QString tr(const char *key) { return services.tr(QString::fromLatin1(key)); }

    TestPlatform platform;
    Services services;
    SimulatedUnits units;
    FakeDialogPresenter dialogs;
    FakeNavigator navigator;
    ScreenFactory screens{services, navigator, dialogs};
    QPointer<HomeScreenState> home;
    QStringList preparations; // "prepare ID" and "abandon ID" of the console, in order
};

} // namespace nubrela::testing
