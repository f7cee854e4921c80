// Monitoring cycles over many simulated units (status monitoring on, alert notifications on, 10
// alerts each, none new), over HTTP and HTTPS, next to the same requests made by curl at the same
// parallelism with a new connection each, warm as the timed cycles are, in the same run. Also the
// CPU per unit and cycle of the interface thread and of every thread, the longest time the
// interface is held, the resident size at 10, 100 and 500 units and over 50 cycles, and how soon a
// live status is drawn while dead units hold their turns. The units are nubrela-unit-sim programs
// of their own, so that every figure of this process (its CPU, its resident size) is the
// application's alone. On loopback by default; scripts/lib/delayed-link puts
// the units behind a delayed link (NUBRELA_BENCH_UNIT_NETNS, NUBRELA_BENCH_UNIT_HOST).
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

#include "bench/process_figures.h"
#include "bench/seeded_alert_state.h"
#include "bench/unit_programs.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace nubrela;
using bench::unitHost;
using bench::UnitPrograms;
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

// The longest stretch the calling thread's event loop spends between waking and waiting again:
// how long the interface is held at a time.
class HoldWatch {
public:
    HoldWatch() {
        auto *dispatcher = QAbstractEventDispatcher::instance();
        m_awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            if (!m_running) {
                m_running = true;
                m_since = Clock::now();
            }
        });
        m_block = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (!m_running) return;
            m_running = false;
            m_longest = std::max(m_longest,
                                 std::chrono::duration<double, std::milli>(Clock::now() - m_since).count());
        });
    }
    ~HoldWatch() {
        QObject::disconnect(m_awake);
        QObject::disconnect(m_block);
    }
    double longestMs() const { return m_longest; }

private:
    QMetaObject::Connection m_awake, m_block;
    bool m_running = false;
    Clock::time_point m_since;
    double m_longest = 0;
};

// Units, stores and a monitor as the home screen has them, every unit already tracked once so
// that no alert of theirs is new. With `deadEvery`, every such unit never answers.
struct Rig {
    Rig(int unitCount, int unreadPerUnit, bool https = false, int deadEvery = 0,
        int atOnce = Durations{}.unitsAskedAtOnce)
        : units(unitCount, https) {
        for (int i = 0; i < unitCount; ++i) {
            Configuration::Fields fields;
            fields.id = QStringLiteral("unit-%1").arg(i);
            fields.name = QStringLiteral("Unit %1").arg(i);
            const bool dead = deadEvery > 0 && i % deadEvery == 0;
            fields.url = dead ? QStringLiteral("127.0.0.1") : unitHost();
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
        Durations durations;
        durations.unitsAskedAtOnce = atOnce;
        monitor = std::make_unique<StatusMonitor>(*provider, *preferences, *tracking, *notifications, beep,
                                                  durations);
        QCoro::waitFor(monitor->loadMonitoringPrefAndSetup());
        monitor->stopPolling();
        while (monitor->isPolling()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    QString iniPath() const { return dir.filePath(QStringLiteral("prefs.ini")); }

    // As an older release left them in the INI file, which the store moves to its database.
    void seedPreferences(int unreadPerUnit) {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue(QString(store_keys::homeMonitoringEnabled), true);
        bench::seedSeenAlerts(settings, configs, deadIds, [unreadPerUnit](int) { return unreadPerUnit; });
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

struct CycleFigures {
    double wallMs = 0, guiCpuMsPerUnit = 0, longestHoldMs = 0;
    double processCpuMsPerUnit = 0;
    std::map<std::string, double> cpuMsPerUnitByThread;
};
// By (units, https, at once); a failed run leaves no entry.
std::map<std::tuple<int, bool, int>, CycleFigures> g_cycles, g_curl, g_coldCurl;
std::map<int, double> g_residentMiB; // by units, HTTPS
double g_liveDrawnAfterAnswerMs = -1;
bool g_failed = false;

void fail(benchmark::State &state, const char *why) {
    state.SkipWithError(why);
    g_failed = true;
}

void BM_Cycle(benchmark::State &state) {
    const int unitCount = int(state.range(0));
    const int unread = int(state.range(1));
    const bool https = state.range(2) != 0;
    const int atOnce = int(state.range(3));
    Rig rig(unitCount, unread, https, 0, atOnce);
    rig.cycle(); // warm: connections' first-use costs, the caches filled
    double wall = 0, cpu = 0, appCpu = 0;
    HoldWatch holds;
    const std::map<std::string, double> threadsBefore =
        bench::threadCpuMsByName(QCoreApplication::applicationPid());
    for (auto _ : state) {
        // The interface thread hands the exchanges to the network threads and commits; the units
        // are other processes.
        const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double appStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto start = Clock::now();
        rig.cycle();
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        appCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - appStart;
        cpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    }
    const double cycles = double(state.iterations());
    std::map<std::string, double> perUnitByThread =
        bench::threadCpuMsByName(QCoreApplication::applicationPid());
    for (auto &[name, ms] : perUnitByThread) {
        const auto before = threadsBefore.find(name);
        ms = (ms - (before == threadsBefore.end() ? 0 : before->second)) / cycles / unitCount;
    }
    if (!rig.service.shown.isEmpty()) return fail(state, "alerts were new again");
    if (rig.monitor->unreadAlertsCount(rig.configs.front().id()) != unread) return fail(state, "unread lost");
    for (const Configuration &config : rig.configs)
        if (rig.monitor->shownStatus(config.id()) != ConfigMonitorStatus::ok)
            return fail(state, "a unit was not ok");
    state.counters["wall_ms_per_cycle"] = wall * 1e3 / cycles;
    state.counters["gui_cpu_ms_per_unit"] = appCpu * 1e3 / cycles / unitCount;
    state.counters["process_cpu_ms_per_unit"] = cpu * 1e3 / cycles / unitCount;
    state.counters["longest_gui_hold_ms"] = holds.longestMs();
    if (unread == 10)
        g_cycles[{unitCount, https, atOnce}] = {wall * 1e3 / cycles, appCpu * 1e3 / cycles / unitCount,
                                                holds.longestMs(), cpu * 1e3 / cycles / unitCount,
                                                perUnitByThread};
}

// With product time limits: 100 units of which every tenth never answers, as a site with a few
// units down. One cycle is timed, and how long after its answer each live unit's status was drawn.
void BM_CycleWithDeadUnits(benchmark::State &state) {
    const int unitCount = int(state.range(0));
    Rig rig(unitCount, 10, false, unitCount / int(state.range(1)));
    double wall = 0, latest = 0;
    for (auto _ : state) {
        // Reasons of an earlier cycle would count as answers of this one: gone before the counting starts.
        for (const Configuration &config : rig.configs) rig.monitor->forgetConfiguration(config.id());
        std::map<QString, double> drawnAfter; // ms after the answer's commit
        const auto counting = QObject::connect(rig.monitor.get(), &StatusMonitor::changed, [&] {
            const QDateTime now = QDateTime::currentDateTime();
            for (const Configuration &config : rig.configs) {
                if (rig.deadIds.contains(config.id()) || drawnAfter.count(config.id())) continue;
                const auto reason = rig.monitor->probeReasons().reasonFor(config.id());
                if (!reason || !reason->lastGoodAt.isValid()) continue;
                const double after = double(reason->lastGoodAt.msecsTo(now));
                if (after >= 0) drawnAfter[config.id()] = after;
            }
        });
        const auto start = Clock::now();
        rig.cycle();
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        QObject::disconnect(counting);
        if (drawnAfter.size() != std::size_t(unitCount - rig.deadIds.size()))
            return fail(state, "a live status was never drawn");
        for (const auto &[id, after] : drawnAfter) latest = std::max(latest, after);
    }
    if (rig.monitor->shownStatus(rig.configs.at(1).id()) != ConfigMonitorStatus::ok)
        return fail(state, "a sound unit was not ok");
    if (rig.monitor->shownStatus(rig.configs.front().id()) != ConfigMonitorStatus::unreachable)
        return fail(state, "a dead unit was not unreachable");
    state.counters["wall_s_per_cycle"] = wall / double(state.iterations());
    state.counters["latest_live_drawn_after_answer_ms"] = latest;
    g_liveDrawnAfterAnswerMs = latest;
}

// Holds every request that reaches it until `expected` have, then answers them all: the moment
// every curl has finished its warm-up, from which the warm runs are timed.
class StartingLine {
public:
    explicit StartingLine(int expected)
        : m_expected(expected) {
        if (!m_server.listen(QHostAddress::LocalHost)) throw std::runtime_error("no starting line");
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->peek(4096).contains("\r\n\r\n") || m_waiting.contains(socket)) return;
                    m_waiting.append(socket);
                    if (m_waiting.size() < m_expected) return;
                    m_releasedAt = Clock::now();
                    for (QTcpSocket *waiting : std::as_const(m_waiting)) {
                        waiting->write("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
                        waiting->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    std::optional<Clock::time_point> releasedAt() const { return m_releasedAt; }

private:
    QTcpServer m_server;
    int m_expected;
    QList<QTcpSocket *> m_waiting;
    std::optional<Clock::time_point> m_releasedAt;
};

// Each unit's two requests made by `atOnce` curls side by side, each taking its share of the units
// one after the other, with a new connection each. Warm, as the program's timed cycles are: each
// curl first makes its requests once (resuming a unit's TLS session is then possible for all
// of them, as curl keeps its sessions for the run), then waits at the starting line; the time is
// from the start to the last curl's end. Milliseconds; nullopt when a curl failed.
std::optional<double> warmCurlMs(const std::vector<QStringList> &urlsByUnit, int atOnce) {
    const int curls = std::min<int>(atOnce, int(urlsByUnit.size()));
    StartingLine line(curls);
    std::vector<QStringList> shares(static_cast<std::size_t>(curls));
    for (std::size_t unit = 0; unit < urlsByUnit.size(); ++unit)
        shares[unit % shares.size()] += urlsByUnit[unit];
    std::vector<std::unique_ptr<QProcess>> running;
    int left = curls;
    bool sound = true;
    QEventLoop loop;
    for (const QStringList &share : shares) {
        QStringList args{QStringLiteral("-sf"), QStringLiteral("-k"), QStringLiteral("-H"),
                         QStringLiteral("Connection: close")};
        const auto fetch = [&args](const QString &url) {
            args << QStringLiteral("-o") << QStringLiteral("/dev/null") << url;
        };
        for (const QString &url : share) fetch(url);
        fetch(line.url());
        for (const QString &url : share) fetch(url);
        auto &curl = running.emplace_back(std::make_unique<QProcess>());
        QObject::connect(curl.get(), &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
            sound = sound && code == 0 && status == QProcess::NormalExit;
            if (--left == 0) loop.quit();
        });
        curl->start(QStringLiteral("curl"), args);
    }
    loop.exec();
    const auto end = Clock::now();
    if (!sound || !line.releasedAt()) return std::nullopt;
    return std::chrono::duration<double, std::milli>(end - *line.releasedAt()).count();
}

// The same two requests per unit made by curl, as many units at once as the cycle asks: warm (see
// warmCurlMs), or cold, one curl per unit, whose first request makes a full handshake and whose
// second resumes that session, as the floor was measured before.
void BM_CurlSameRequests(benchmark::State &state) {
    const int unitCount = int(state.range(0));
    const bool https = state.range(1) != 0;
    const int atOnce = int(state.range(2));
    const bool warm = state.range(3) != 0;
    Rig rig(unitCount, 0, https);
    std::vector<QStringList> urlsByUnit;
    QByteArray pairs;
    for (const Configuration &config : rig.configs) {
        const QString base = QStringLiteral("%1://%2:%3/?username=admin&password=admin")
                                 .arg(https ? QStringLiteral("https") : QStringLiteral("http"), unitHost())
                                 .arg(config.port());
        urlsByUnit.push_back({base + QStringLiteral("&nbr=status&format=json"),
                              base + QStringLiteral("&getAlert=10&format=json")});
        pairs += (urlsByUnit.back().join(QLatin1Char(' ')) + QLatin1Char('\n')).toUtf8();
    }
    const QStringList args{
        QStringLiteral("-P"),       QString::number(atOnce),     QStringLiteral("-n"),
        QStringLiteral("2"),        QStringLiteral("curl"),      QStringLiteral("-sf"),
        QStringLiteral("-k"),       QStringLiteral("-H"),        QStringLiteral("Connection: close"),
        QStringLiteral("-o"),       QStringLiteral("/dev/null"), QStringLiteral("-o"),
        QStringLiteral("/dev/null")};
    double wallMs = 0;
    for (auto _ : state) {
        if (warm) {
            const std::optional<double> ms = warmCurlMs(urlsByUnit, atOnce);
            if (!ms) return fail(state, "curl failed");
            wallMs += *ms;
            continue;
        }
        const auto start = Clock::now();
        QProcess xargs;
        xargs.start(QStringLiteral("xargs"), args);
        xargs.write(pairs);
        xargs.closeWriteChannel();
        if (!xargs.waitForFinished(300'000) || xargs.exitCode() != 0) return fail(state, "curl failed");
        wallMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    state.counters["wall_ms"] = wallMs / double(state.iterations());
    (warm ? g_curl
          : g_coldCurl)[{unitCount, https, atOnce}] = {wallMs / double(state.iterations()), 0, 0, 0, {}};
}

// The resident size of this process alone (the units run elsewhere) after three cycles.
void BM_ResidentAtUnits(benchmark::State &state) {
    for (auto _ : state) {
        // What the rigs before this one freed goes back first: their memory is none of this one's.
        malloc_trim(0);
        Rig rig(int(state.range(0)), 10, true, 0, Durations{}.unitsAskedAtOnce);
        state.counters["rss_mib_set_up"] = double(residentKiB("VmRSS:")) / 1024;
        rig.cycle();
        state.counters["rss_mib_after_1"] = double(residentKiB("VmRSS:")) / 1024;
        for (int cycle = 1; cycle < 3; ++cycle) rig.cycle();
        const double mib = double(residentKiB("VmRSS:")) / 1024;
        state.counters["rss_mib"] = mib;
        state.counters["peak_rss_mib"] = double(residentKiB("VmHWM:")) / 1024;
        g_residentMiB[int(state.range(0))] = mib;
    }
}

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

// The product's own parallelism; the 500-unit runs also try the others.
constexpr int kAtOnce = Durations{}.unitsAskedAtOnce;

// First, so that no earlier benchmark's freed memory stands in the figures.
BENCHMARK(BM_ResidentAtUnits)
    ->ArgName("units")
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentOver50Cycles)->ArgName("cycles")->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cycle)
    ->ArgNames({"units", "unread", "https", "at_once"})
    ->Args({100, 10, 0, kAtOnce})
    ->Args({100, 10, 1, kAtOnce})
    ->Args({10, 10, 1, kAtOnce})
    ->Args({20, 10'000, 0, kAtOnce})
    ->Args({500, 10, 1, 8})
    ->Args({500, 10, 1, 32})
    ->Args({500, 10, 1, 64})
    ->Args({500, 10, 1, 128})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleWithDeadUnits)
    ->ArgNames({"units", "dead"})
    ->Args({100, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlSameRequests)
    ->ArgNames({"units", "https", "at_once", "warm"})
    ->Args({100, 0, kAtOnce, 1})
    ->Args({100, 1, kAtOnce, 1})
    ->Args({100, 1, kAtOnce, 0})
    ->Args({500, 1, 8, 1})
    ->Args({500, 1, 32, 1})
    ->Args({500, 1, 64, 1})
    ->Args({500, 1, 128, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    // Only figures of runs that passed their checks; a failed run has none, and fails the program.
    for (const auto &[key, cycle] : g_cycles) {
        const auto &[units, https, atOnce] = key;
        const char *scheme = https ? "HTTPS" : "HTTP";
        const auto curl = g_curl.find(key);
        if (curl != g_curl.end() && units == 100)
            std::printf(
                "cycle over 100 %s units vs warm curl at %d at once: %.1f ms, curl %.1f ms, ratio %.2f "
                "(goal <= 1.5)\n",
                scheme, atOnce, cycle.wallMs, curl->second.wallMs, cycle.wallMs / curl->second.wallMs);
        const auto cold = g_coldCurl.find(key);
        if (cold != g_coldCurl.end())
            std::printf(
                "cycle over %d %s units vs cold curl (a full handshake per unit) at %d at once: %.1f ms, "
                "curl %.1f ms, ratio %.2f (no goal)\n",
                units, scheme, atOnce, cycle.wallMs, cold->second.wallMs, cycle.wallMs / cold->second.wallMs);
        if (curl != g_curl.end() && units == 500)
            std::printf(
                "cycle over 500 %s units vs warm curl at %d at once: %.1f ms, curl %.1f ms, ratio %.2f "
                "(no goal)\n",
                scheme, atOnce, cycle.wallMs, curl->second.wallMs, cycle.wallMs / curl->second.wallMs);
        if (units == 500 && atOnce == Durations{}.unitsAskedAtOnce)
            std::printf("cycle over 500 %s units at %d at once: %.1f ms (goal <= 2500 ms)\n", scheme, atOnce,
                        cycle.wallMs);
        else if (units == 500)
            std::printf("cycle over 500 %s units at %d at once: %.1f ms (no goal)\n", scheme, atOnce,
                        cycle.wallMs);
        if (https && atOnce == Durations{}.unitsAskedAtOnce)
            std::printf("interface CPU per HTTPS unit per cycle at %d units: %.3f ms (goal <= 0.2 ms)\n",
                        units, cycle.guiCpuMsPerUnit);
        if (https && atOnce == Durations{}.unitsAskedAtOnce)
            std::printf("CPU of every thread per HTTPS unit per cycle at %d units: %.3f ms (no goal)\n",
                        units, cycle.processCpuMsPerUnit);
        if (https && units == 500 && atOnce == Durations{}.unitsAskedAtOnce)
            for (const auto &[thread, ms] : cycle.cpuMsPerUnitByThread)
                if (ms >= 0.001)
                    std::printf("thread \"%s\" per HTTPS unit per cycle at 500 units: %.3f ms (no goal)\n",
                                thread.c_str(), ms);
        if (https && units == 500 && atOnce == Durations{}.unitsAskedAtOnce)
            std::printf("longest interface hold over 500 HTTPS units: %.1f ms (goal <= 16 ms)\n",
                        cycle.longestHoldMs);
    }
    if (g_liveDrawnAfterAnswerMs >= 0)
        std::printf(
            "100 units, 10 dead: a live status drawn at most %.1f ms after its answer (goal <= 1000 ms)\n",
            g_liveDrawnAfterAnswerMs);
    for (const auto &[units, mib] : g_residentMiB)
        std::printf("resident size at %d HTTPS units: %.1f MB (%s)\n", units, mib * 1.048576,
                    units == 500 ? "goal <= 100 MB" : "no goal");
    if (g_residentMiB.count(100) && g_residentMiB.count(500))
        std::printf("resident size per unit from 100 to 500 units: %.1f KB (goal <= 100 KB)\n",
                    (g_residentMiB[500] - g_residentMiB[100]) * 1048.576 / 400);
    if (g_residentMiB.count(10) && g_residentMiB.count(100))
        std::printf("resident size per unit from 10 to 100 units: %.1f KB (no goal)\n",
                    (g_residentMiB[100] - g_residentMiB[10]) * 1048.576 / 90);
    return g_failed ? 1 : 0;
}
