// Monitoring cycles over many simulated units on loopback (status monitoring on, alert
// notifications on, 10 alerts each, none new), next to the same requests made by curl with a new
// connection each, in the same run. Also the application's CPU per unit and cycle with 10 and with
// 10,000 unread alerts stored per unit, and the resident size over 50 cycles.
#include "app/models/json_text.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_signature.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/configuration_provider.h"

#include "unit_simulator.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace nubrela;
using Clock = std::chrono::steady_clock;

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

long residentKiB(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Units, stores and a monitor as the home screen has them, every unit already tracked once so
// that no alert of theirs is new.
struct Rig {
    Rig(int unitCount, int unreadPerUnit) {
        for (int i = 0; i < unitCount; ++i) {
            auto unit = std::make_unique<sim::UnitSimulator>();
            unit->start(0);
            for (int a = 0; a < 10; ++a)
                unit->addAlert({{"id", a + 1},
                                {"logType", "A"},
                                {"device", "Sensore " + std::to_string(a)},
                                {"interface", "Zona 1"},
                                {"state", "ALLARME"},
                                {"time", "2024-05-01 10:00:00"}});
            Configuration::Fields fields;
            fields.id = QStringLiteral("unit-%1").arg(i);
            fields.name = QStringLiteral("Unit %1").arg(i);
            fields.url = QStringLiteral("127.0.0.1");
            fields.port = unit->port();
            fields.username = QStringLiteral("admin");
            fields.password = QStringLiteral("admin");
            fields.enableAlertNotifications = true;
            configs.append(Configuration(fields));
            units.push_back(std::move(unit));
        }
        seedPreferences(unreadPerUnit);
        preferences = std::make_unique<SettingsPreferencesStore>(iniPath());
        notifications = std::make_unique<AlertNotifications>(service, badge, QStringLiteral("en"));
        tracking = std::make_unique<AlertTracking>(*preferences, *notifications);
        provider = std::make_unique<ConfigurationProvider>(secureStore, *preferences);
        QCoro::waitFor(provider->loadConfigurations());
        for (const Configuration &config : configs) provider->addConfiguration(config);
        monitor = std::make_unique<StatusMonitor>(*provider, *preferences, *tracking, *notifications, beep);
        QCoro::waitFor(monitor->loadMonitoringPrefAndSetup());
        monitor->stopPolling();
        while (monitor->isPolling()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ~Rig() {
        for (auto &unit : units) unit->stop();
    }

    QString iniPath() const { return dir.filePath(QStringLiteral("prefs.ini")); }

    // Written in one go: the store itself writes the whole file on every change.
    void seedPreferences(int unreadPerUnit) {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue(QString(store_keys::homeMonitoringEnabled), true);
        const std::vector<Json> fetched = units.front()->alerts();
        const AlertSignatureSet signatures = alertSignatureSet(fetched);
        Json set = Json::array();
        for (const QString &s : signatures) set.push_back(s.toStdString());
        for (const Configuration &config : configs) {
            settings.setValue(store_keys::alertStateKey(config.id()), compactJson(set));
            Json unread = Json::array();
            for (int i = 0; i < unreadPerUnit; ++i)
                unread.push_back(
                    unreadEntryFor(config.id(), config.name(), fetched[std::size_t(i) % fetched.size()]));
            if (unreadPerUnit > 0)
                settings.setValue(store_keys::unreadAlertsKey(config.id()), compactJson(unread));
        }
        settings.sync();
    }

    void cycle() { QCoro::waitFor(monitor->pollAllOnce()); }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<sim::UnitSimulator>> units;
    ConfigurationList configs;
    FakeSecureStore secureStore;
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertBeep beep{nullptr};
    std::unique_ptr<SettingsPreferencesStore> preferences;
    std::unique_ptr<AlertNotifications> notifications;
    std::unique_ptr<AlertTracking> tracking;
    std::unique_ptr<ConfigurationProvider> provider;
    std::unique_ptr<StatusMonitor> monitor;
};

double g_cycleSeconds = 0, g_curlSeconds = 0;

void BM_Cycle(benchmark::State &state) {
    const int unitCount = int(state.range(0));
    const int unread = int(state.range(1));
    Rig rig(unitCount, unread);
    rig.cycle(); // warm: connections' first-use costs, the caches filled
    double wall = 0, cpu = 0, appCpu = 0;
    for (auto _ : state) {
        // The application's whole cycle runs on this thread (requests included); the simulators
        // serve on their own threads, which the process figure adds.
        const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double appStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto start = Clock::now();
        rig.cycle();
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        appCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - appStart;
        cpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    }
    const double cycles = double(state.iterations());
    if (!rig.service.shown.isEmpty()) state.SkipWithError("alerts were new again");
    if (rig.monitor->unreadAlertsCount(rig.configs.front().id()) != unread)
        state.SkipWithError("unread lost");
    state.counters["wall_ms_per_cycle"] = wall * 1e3 / cycles;
    state.counters["app_cpu_ms_per_unit"] = appCpu * 1e3 / cycles / unitCount;
    state.counters["process_cpu_ms_per_unit"] = cpu * 1e3 / cycles / unitCount;
    if (unitCount == 100 && unread == 10) g_cycleSeconds = wall / cycles;
}

// With product time limits: 100 units of which every tenth never answers, as a site with a few
// units down. One cycle is timed; a dead unit costs two status limits, the retry delay and the
// alert limit, so how those add up across dead units is what the figure shows.
void BM_CycleWithDeadUnits(benchmark::State &state) {
    const int unitCount = int(state.range(0));
    const int deadEvery = unitCount / int(state.range(1));
    Rig rig(unitCount, 10);
    rig.cycle();
    for (int i = 0; i < unitCount; i += deadEvery)
        rig.units[std::size_t(i)]->setFaultForAll(sim::Fault{.neverAnswer = true});
    double wall = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        rig.cycle();
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (rig.monitor->shownStatus(rig.configs.at(1).id()) != ConfigMonitorStatus::ok)
        state.SkipWithError("a sound unit was not ok");
    if (rig.monitor->shownStatus(rig.configs.front().id()) != ConfigMonitorStatus::unreachable)
        state.SkipWithError("a dead unit was not unreachable");
    state.counters["wall_s_per_cycle"] = wall / double(state.iterations());
}

void BM_CurlSameRequests(benchmark::State &state) {
    Rig rig(100, 0);
    QStringList args{QStringLiteral("-s"), QStringLiteral("-H"), QStringLiteral("Connection: close")};
    for (const Configuration &config : rig.configs) {
        const QString base =
            QStringLiteral("http://127.0.0.1:%1/?username=admin&password=admin").arg(config.port());
        args << QStringLiteral("-o") << QStringLiteral("/dev/null")
             << base + QStringLiteral("&nbr=status&format=json");
        args << QStringLiteral("-o") << QStringLiteral("/dev/null")
             << base + QStringLiteral("&getAlert=10&format=json");
    }
    double wall = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        QProcess curl;
        curl.start(QStringLiteral("curl"), args);
        if (!curl.waitForFinished(120'000) || curl.exitCode() != 0) state.SkipWithError("curl failed");
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["wall_ms_per_200_requests"] = wall * 1e3 / double(state.iterations());
    g_curlSeconds = wall / double(state.iterations());
}

void BM_ResidentOver50Cycles(benchmark::State &state) {
    for (auto _ : state) {
        Rig rig(100, 10);
        long afterFirst = 0, afterTenth = 0, afterFifty = 0;
        for (int cycle = 1; cycle <= int(state.range(0)); ++cycle) {
            rig.cycle();
            // The simulators keep a record of every request; that is theirs, not the monitor's.
            for (auto &unit : rig.units) unit->clearRequests();
            if (cycle == 1) afterFirst = residentKiB("VmRSS:");
            if (cycle == 10) afterTenth = residentKiB("VmRSS:");
            if (cycle == 50) afterFifty = residentKiB("VmRSS:");
        }
        state.counters["rss_mib_after_1"] = double(afterFirst) / 1024;
        state.counters["rss_mib_after_10"] = double(afterTenth) / 1024;
        state.counters["rss_mib_after_50"] = double(afterFifty) / 1024;
        state.counters["rss_mib_at_end"] = double(residentKiB("VmRSS:")) / 1024;
        state.counters["peak_rss_mib"] = double(residentKiB("VmHWM:")) / 1024;
    }
}

BENCHMARK(BM_Cycle)
    ->ArgNames({"units", "unread"})
    ->Args({100, 10})
    ->Args({20, 10'000})
    ->Args({5, 10})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleWithDeadUnits)
    ->ArgNames({"units", "dead"})
    ->Args({100, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlSameRequests)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentOver50Cycles)->ArgName("cycles")->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_cycleSeconds > 0 && g_curlSeconds > 0)
        std::printf("\ncycle over 100 units %.1f ms, curl 200 requests %.1f ms, ratio %.2f (goal <= 1.5)\n",
                    g_cycleSeconds * 1e3, g_curlSeconds * 1e3, g_cycleSeconds / g_curlSeconds);
    return 0;
}
