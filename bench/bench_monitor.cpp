// Monitoring cycles over many simulated units on loopback (status monitoring on, alert
// notifications on, 10 alerts each, none new), over HTTP and HTTPS, next to the same requests made
// by curl with a new connection each, in the same run. Also the application's CPU per unit and
// cycle with 10 and with 10,000 unread alerts stored per unit, and the resident size over 50
// cycles. The units are nubrela-unit-sim programs of their own, so that every figure of this
// process (its CPU, its resident size) is the application's alone.
#include "app/models/json_text.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_signature.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/local_preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/configuration_provider.h"
#include "app/service/unit_web_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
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

// Simulated units, each a program of its own with 10 alerts.
class UnitPrograms {
public:
    UnitPrograms(int count, bool https) {
        for (int i = 0; i < count; ++i) {
            auto program = std::make_unique<QProcess>();
            QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--alerts"),
                             QStringLiteral("10")};
            if (https) args << QStringLiteral("--https");
            program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            program->start(QStringLiteral(NUBRELA_UNIT_SIM_PROGRAM), args);
            m_programs.push_back(std::move(program));
        }
        for (auto &program : m_programs) {
            while (!program->canReadLine() && program->waitForReadyRead(10'000)) {
            }
            const QString line = QString::fromUtf8(program->readLine()).trimmed();
            m_ports.push_back(line.section(QLatin1Char(':'), -1).toInt());
            if (!line.startsWith(QLatin1String("listening on ")) || m_ports.back() <= 0)
                throw std::runtime_error("a simulated unit did not start: " + line.toStdString());
        }
    }
    ~UnitPrograms() {
        for (auto &program : m_programs) program->terminate();
        for (auto &program : m_programs) program->waitForFinished(5'000);
    }
    const std::vector<int> &ports() const { return m_ports; }

private:
    std::vector<std::unique_ptr<QProcess>> m_programs;
    std::vector<int> m_ports;
};

// Units that take the connection and never say a word, as a unit whose service hangs.
class SilentUnits {
public:
    int add() {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(QHostAddress::LocalHost)) throw std::runtime_error("no silent unit");
        m_servers.push_back(std::move(server));
        return m_servers.back()->serverPort();
    }

private:
    std::vector<std::unique_ptr<QTcpServer>> m_servers;
};

// Units, stores and a monitor as the home screen has them, every unit already tracked once so
// that no alert of theirs is new. With `deadEvery`, every such unit never answers.
struct Rig {
    Rig(int unitCount, int unreadPerUnit, bool https = false, int deadEvery = 0)
        : units(unitCount, https) {
        for (int i = 0; i < unitCount; ++i) {
            Configuration::Fields fields;
            fields.id = QStringLiteral("unit-%1").arg(i);
            fields.name = QStringLiteral("Unit %1").arg(i);
            fields.url = QStringLiteral("127.0.0.1");
            const bool dead = deadEvery > 0 && i % deadEvery == 0;
            fields.port = dead ? silent.add() : units.ports()[std::size_t(i)];
            if (dead) deadIds.insert(QStringLiteral("unit-%1").arg(i));
            fields.username = QStringLiteral("admin");
            fields.password = QStringLiteral("admin");
            fields.useHttps = https;
            fields.enableAlertNotifications = true;
            configs.append(Configuration(fields));
        }
        seedPreferences(unreadPerUnit);
        preferences = std::make_unique<LocalPreferencesStore>(iniPath());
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

    QString iniPath() const { return dir.filePath(QStringLiteral("prefs.ini")); }

    // As an older release left them in the INI file, which the store moves to its database.
    void seedPreferences(int unreadPerUnit) {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue(QString(store_keys::homeMonitoringEnabled), true);
        for (const Configuration &config : configs) {
            if (deadIds.contains(config.id())) continue;
            // Each unit stamped its alerts when it started: what it sends is what was seen last.
            const AlertPollResult result = QCoro::waitFor(fetchRecentAlerts(config));
            const std::vector<Json> fetched(result.alerts.begin(), result.alerts.end());
            if (fetched.empty()) throw std::runtime_error("a simulated unit sent no alerts");
            Json set = Json::array();
            for (const QString &s : alertSignatureSet(fetched)) set.push_back(s.toStdString());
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
    UnitPrograms units;
    SilentUnits silent;
    QSet<QString> deadIds;
    ConfigurationList configs;
    FakeSecureStore secureStore;
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertBeep beep{nullptr};
    std::unique_ptr<LocalPreferencesStore> preferences;
    std::unique_ptr<AlertNotifications> notifications;
    std::unique_ptr<AlertTracking> tracking;
    std::unique_ptr<ConfigurationProvider> provider;
    std::unique_ptr<StatusMonitor> monitor;
};

std::map<bool, double> g_cycleSeconds, g_curlSeconds; // by https

void BM_Cycle(benchmark::State &state) {
    const int unitCount = int(state.range(0));
    const int unread = int(state.range(1));
    const bool https = state.range(2) != 0;
    Rig rig(unitCount, unread, https);
    rig.cycle(); // warm: connections' first-use costs, the caches filled
    double wall = 0, cpu = 0, appCpu = 0;
    for (auto _ : state) {
        // The cycle runs on this thread (requests included), the store's writes on their own; the
        // units are other processes.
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
    if (unitCount == 100 && unread == 10) g_cycleSeconds[https] = wall / cycles;
}

// With product time limits: 100 units of which every tenth never answers, as a site with a few
// units down. One cycle is timed; a dead unit costs two status limits, the retry delay and the
// alert limit, so how those add up across dead units is what the figure shows.
void BM_CycleWithDeadUnits(benchmark::State &state) {
    const int unitCount = int(state.range(0));
    Rig rig(unitCount, 10, false, unitCount / int(state.range(1)));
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

// One curl for all 200 requests: it resumes a unit's TLS session for that unit's second request.
void BM_CurlSameRequests(benchmark::State &state) {
    const bool https = state.range(0) != 0;
    Rig rig(100, 0, https);
    QStringList args{QStringLiteral("-s"), QStringLiteral("-k"), QStringLiteral("-H"),
                     QStringLiteral("Connection: close")};
    for (const Configuration &config : rig.configs) {
        const QString base = QStringLiteral("%1://127.0.0.1:%2/?username=admin&password=admin")
                                 .arg(https ? QStringLiteral("https") : QStringLiteral("http"))
                                 .arg(config.port());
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
    g_curlSeconds[https] = wall / double(state.iterations());
}

// The resident size of this process alone: the units run elsewhere.
void BM_ResidentOver50Cycles(benchmark::State &state) {
    for (auto _ : state) {
        Rig rig(100, 10);
        long afterFirst = 0, afterTenth = 0, afterFifty = 0;
        for (int cycle = 1; cycle <= int(state.range(0)); ++cycle) {
            rig.cycle();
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

// First, so that no earlier benchmark's freed memory stands in the figures.
BENCHMARK(BM_ResidentOver50Cycles)->ArgName("cycles")->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cycle)
    ->ArgNames({"units", "unread", "https"})
    ->Args({100, 10, 0})
    ->Args({100, 10, 1})
    ->Args({20, 10'000, 0})
    ->Args({5, 10, 0})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleWithDeadUnits)
    ->ArgNames({"units", "dead"})
    ->Args({100, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlSameRequests)
    ->ArgName("https")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    for (const bool https : {false, true}) {
        if (g_cycleSeconds[https] > 0 && g_curlSeconds[https] > 0)
            std::printf(
                "cycle over 100 %s units %.1f ms, curl 200 requests %.1f ms, ratio %.2f (goal <= 1.5)\n",
                https ? "HTTPS" : "HTTP", g_cycleSeconds[https] * 1e3, g_curlSeconds[https] * 1e3,
                g_cycleSeconds[https] / g_curlSeconds[https]);
    }
    return 0;
}
