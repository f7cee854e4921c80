// Start-up of the program next to a bare Qt Quick Controls window with the same modules, measured
// in the same run: the time from starting the process to its first drawn frame, and the resident
// memory once idle (the program on its home screen with 50 systems). Needs a display, a session
// bus and an unlocked keyring, with a window manager running:
//   scripts/lib/private-session --xvfb -- bash -c 'openbox & sleep 1; exec build/bench/bench_startup'
#include "app/models/configuration.h"
#include "app/platform/keychain_secure_store.h"
#include "app/platform/store_keys.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
// After the first frame: the splash's 2 s, the home screen's first draw, and a quiet spell.
constexpr int kSettleMs = 6000;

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

// Starts the program and returns once it reports its first frame; -1 ms when it never does.
double startToFirstFrame(QProcess &process, const QString &program) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to a copy of this process's environment, so the display and the session bus still
    // reach the child.
    env.insert(QStringLiteral("NUBRELA_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    // Started before the process is, so the figure includes the cost of creating it.
    clock.start();
    process.setReadChannel(QProcess::StandardError);
    process.start(program, {});
    QByteArray err;
    while (clock.elapsed() < 30000) {
        process.waitForReadyRead(100);
        // Gathered over the reads because the marker can arrive split between two of them.
        err += process.readAllStandardError();
        // Looked for before the state check, so a process that prints the marker and ends at once
        // still counts. 1,234,500,000 ns comes out as 1234.5 ms.
        if (err.contains("first-frame\n")) return double(clock.nsecsElapsed()) / 1e6;
        if (process.state() == QProcess::NotRunning) break;
    }
    return -1;
}

// Resident memory of the process and every process it started (the browser engine's helpers).
double residentMb(qint64 pid) {
    double kb = 0;
    // From "VmRSS:   204800 kB" mid(6) drops the label, trimming strips the padding and the first
    // word gives 204800, which is 200 MB after the division at the end. A process that has gone
    // counts as 0.
    const auto rssOf = [](qint64 p) {
        QFile status(QStringLiteral("/proc/%1/status").arg(p));
        if (!status.open(QIODevice::ReadOnly)) return 0.0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble();
        return 0.0;
    };
    // Walks the process tree from the front of a queue: a process adds its own figure, then its
    // children join the end, so grandchildren are reached too.
    QList<qint64> pending{pid};
    while (!pending.isEmpty()) {
        const qint64 p = pending.takeFirst();
        kb += rssOf(p);
        // The kernel lists a child under the thread that started it, so reading the main thread
        // alone would miss helpers started from others.
        for (const QString &task :
             QDir(QStringLiteral("/proc/%1/task").arg(p)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(p).arg(task));
            if (!children.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray &child : children.readAll().split(' '))
                if (!child.trimmed().isEmpty()) pending.append(child.trimmed().toLongLong());
        }
    }
    return kb / 1024.0;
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

void BM_StartupToFirstFrame(benchmark::State &state, const QString &program, const std::string &name) {
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        QProcess process;
        const double ms = startToFirstFrame(process, program);
        // Runs before the check below, so a process that never reported a frame is ended as well.
        stop(process);
        if (ms < 0) {
            state.SkipWithError("no first frame");
            return;
        }
        // Manual time is given in seconds: 850 ms goes in as 0.85. The stopping of the process
        // stays out of it.
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        ++runs;
    }
    g_figures["startup_ms_" + name] = total / runs;
    state.counters["first_frame_ms"] = total / runs;
}

// The time the library reports here takes in the start, the 6 s of settling and the stop, so it
// says nothing about memory; the result is the resident_mb counter.
void BM_IdleResident(benchmark::State &state, const QString &program, const std::string &name) {
    double mb = 0;
    for (auto _ : state) {
        QProcess process;
        if (startToFirstFrame(process, program) < 0) {
            state.SkipWithError("no first frame");
            return;
        }
        QThread::msleep(kSettleMs);
        // Must come before stop(), since the id and the /proc entries go with the process.
        mb = residentMb(process.processId());
        stop(process);
    }
    g_figures["rss_mb_" + name] = mb;
    state.counters["resident_mb"] = mb;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    seedFiftySystems();
    benchmark::RegisterBenchmark("startup_to_first_frame/bare", BM_StartupToFirstFrame, kBareWindow, "bare")
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup_to_first_frame/nubrela", BM_StartupToFirstFrame, kProgram,
                                 "nubrela")
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("idle_resident/bare", BM_IdleResident, kBareWindow, "bare")
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("idle_resident/nubrela_home_50_systems", BM_IdleResident, kProgram,
                                 "nubrela")
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // A bare figure of 0, as when its benchmark failed or was filtered out, gives a ratio of 0
    // instead of a division by zero; 900 ms against 600 ms gives 1.50. The goal is only printed:
    // missing it leaves the exit code at 0.
    const auto ratio = [](double ours, double bare) { return bare > 0 ? ours / bare : 0.0; };
    std::printf("start-up to first frame: nubrela %.0f ms, bare %.0f ms, ratio %.2f (goal <= 1.5)\n",
                g_figures["startup_ms_nubrela"], g_figures["startup_ms_bare"],
                ratio(g_figures["startup_ms_nubrela"], g_figures["startup_ms_bare"]));
    std::printf(
        "idle resident memory: nubrela (home, 50 systems) %.0f MB, bare %.0f MB, ratio %.2f (goal <= 1.5)\n",
        g_figures["rss_mb_nubrela"], g_figures["rss_mb_bare"],
        ratio(g_figures["rss_mb_nubrela"], g_figures["rss_mb_bare"]));
    return 0;
}
