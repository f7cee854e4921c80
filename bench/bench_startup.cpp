// Start-up of the program next to a bare Qt Quick Controls window with the same modules, measured
// in the same run: the time from starting the process to the home screen drawn, which the operator
// waits for (less the splash's own delay, reported apart), next to the bare window's first frame;
// the time to the program's first frame (its splash); and the resident memory once idle (the
// program on its home screen with 50 systems). Needs a display, a session
// bus and an unlocked keyring, with a window manager running:
//   scripts/lib/private-session --xvfb -- bash -c 'openbox & sleep 1; exec build/bench/bench_startup'
#include "app/models/configuration.h"
#include "app/models/durations.h"
#include "app/platform/keychain_secure_store.h"
#include "app/platform/store_keys.h"

#include "bench/process_figures.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace nubrela;

namespace {

const QString kProgram = QStringLiteral(NUBRELA_PROGRAM);
const QString kBareWindow = QStringLiteral(NUBRELA_BARE_WINDOW);
// After the home screen is drawn (the bare window's first frame): a quiet spell.
constexpr int kSettleMs = 4000;
const double kSplashDelayMs = double(Durations{}.splashDelay.count());

// Filled by the benchmark functions under "startup_ms_" or "rss_mb_" plus the name given at
// registration, and read by main after the run. A figure that was not recorded reads as 0, since
// operator[] creates it.
std::map<std::string, double> g_figures;

void seedFiftySystems() {
    ConfigurationList list;
    for (int i = 0; i < 50; ++i)
        list.append(Configuration({.name = QStringLiteral("System %1").arg(i + 1),
                                   .url = QStringLiteral("127.0.0.1"),
                                   .port = 9,
                                   .username = QStringLiteral("operator"),
                                   .password = QStringLiteral("pw%1").arg(i)}));
    KeychainSecureStore store;
    const SecureStoreResult written =
        QCoro::waitFor(store.write(store_keys::configurations, encodeConfigurations(list)));
    if (!written) std::fprintf(stderr, "could not seed the secure store: %s\n", qPrintable(written.error));
}

// Starts the program and returns once it reports `mark` ("first-frame", "home-drawn"); -1 ms when
// it never does.
double startUntil(QProcess &process, const QString &program, const QByteArray &mark) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NUBRELA_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.setReadChannel(QProcess::StandardError);
    process.start(program, {});
    QByteArray err;
    while (clock.elapsed() < 30000) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
        if (err.contains(QByteArray(mark + '\n'))) return double(clock.nsecsElapsed()) / 1e6;
        if (process.state() == QProcess::NotRunning) break;
    }
    return -1;
}

// Asks the process to end, then kills it if it is still there after 5 s. The second wait lets it
// be gone before the QProcess is destroyed.
void stop(QProcess &process) {
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool g_failed = false;

void BM_Startup(benchmark::State &state, const QString &program, const QByteArray &mark,
                const std::string &name) {
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        QProcess process;
        const double ms = startUntil(process, program, mark);
        stop(process);
        if (ms < 0) {
            state.SkipWithError(("never reported " + mark.toStdString()).c_str());
            g_failed = true;
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        ++runs;
    }
    g_figures["startup_ms_" + name] = total / runs;
    state.counters["ms"] = total / runs;
}

void BM_IdleResident(benchmark::State &state, const QString &program, const QByteArray &mark,
                     const std::string &name) {
    double mb = 0;
    for (auto _ : state) {
        QProcess process;
        if (startUntil(process, program, mark) < 0) {
            state.SkipWithError(("never reported " + mark.toStdString()).c_str());
            g_failed = true;
            return;
        }
        QThread::msleep(kSettleMs);
        mb = bench::residentMb(process.processId());
        stop(process);
    }
    g_figures["rss_mb_" + name] = mb;
    state.counters["resident_mb"] = mb;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    seedFiftySystems();
    // The bare window's first frame is all it ever shows.
    const QByteArray firstFrame("first-frame"), homeDrawn("home-drawn");
    benchmark::RegisterBenchmark("startup_to_first_frame/bare", BM_Startup, kBareWindow, firstFrame, "bare")
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup_to_first_frame/nubrela", BM_Startup, kProgram, firstFrame, "splash")
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup_to_home_drawn/nubrela", BM_Startup, kProgram, homeDrawn, "home")
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("idle_resident/bare", BM_IdleResident, kBareWindow, firstFrame, "bare")
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("idle_resident/nubrela_home_50_systems", BM_IdleResident, kProgram,
                                 homeDrawn, "nubrela")
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_failed) return 1; // a failed step's figures would stand for what was never measured
    const auto ratio = [](double ours, double bare) { return bare > 0 ? ours / bare : 0.0; };
    const double home = g_figures["startup_ms_home"] - kSplashDelayMs, bare = g_figures["startup_ms_bare"];
    std::printf("start-up to the home screen drawn, less the splash's delay: nubrela %.0f ms, bare %.0f ms, "
                "ratio %.2f (goal <= 1.2)\n",
                home, bare, ratio(home, bare));
    std::printf("the splash's own delay, set apart above: %.0f ms (no goal)\n", kSplashDelayMs);
    std::printf(
        "start-up to the first frame (the splash): nubrela %.0f ms, bare %.0f ms, ratio %.2f (no goal)\n",
        g_figures["startup_ms_splash"], bare, ratio(g_figures["startup_ms_splash"], bare));
    std::printf(
        "idle resident memory: nubrela (home, 50 systems) %.0f MB, bare %.0f MB, ratio %.2f (goal <= 1.25)\n",
        g_figures["rss_mb_nubrela"], g_figures["rss_mb_bare"],
        ratio(g_figures["rss_mb_nubrela"], g_figures["rss_mb_bare"]));
    return 0;
}
