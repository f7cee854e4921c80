// The web console next to a bare Qt WebEngine window, measured in the same run against one
// simulated unit (a program of its own, on loopback or, under scripts/lib/delayed-link, behind a
// delayed link at NUBRELA_BENCH_UNIT_HOST in the namespace NUBRELA_BENCH_UNIT_NETNS):
//  - the time from the card's tap (status check, screen push, browser environment, view) to the
//    console's page loaded, against the bare window's time from being asked to open the same page
//    to its load; the first open is the median of fresh starts of each window, both ready once
//    their first frame is on screen, both with a browser profile kept on disk. The bare window
//    starts its browser engine with the window; the program only once an open is likely, so its
//    first open is measured twice: tapped at once, and tapped after the pointer has rested on the
//    card as an operator's does before a click. Later opens: both keep their profile between opens,
//    and ours are timed again with the pointer resting on the card before each tap;
//  - the memory of the whole process tree (the program and the browser's helper processes) with
//    the console open, against the bare window with that page open: resident size summed, and the
//    proportional set size, which counts pages shared between the processes once.
// Needs a display, a session bus and an unlocked keyring:
//   scripts/lib/private-session --xvfb -- build/bench/bench_console
#include "app/features/console/web_view_addresses.h"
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

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace nubrela;

namespace {

const QString kConsoleApp = QStringLiteral(NUBRELA_CONSOLE_APP);
const QString kBareWebEngine = QStringLiteral(NUBRELA_BARE_WEBENGINE);
// With the page loaded: its first polls, the renderer's settling, a quiet spell.
constexpr int kSettleMs = 3000;
constexpr int kOpens = 5;
constexpr int kFreshStarts = 5;
// How long an operator's pointer rests on a card before the click, at the least.
constexpr int kPointerRestMs = 400;

struct Figures {
    std::vector<double> openMs, rssMb, pssMb;                // later opens (the first of them not counted)
    std::vector<double> firstOpenMs, firstRssMb, firstPssMb; // one per fresh start
};
std::map<std::string, Figures> g_figures;

struct Tree {
    double rssMb = 0, pssMb = 0;
    int processes = 0;
};

double fieldKb(const QString &file, const QByteArray &field) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// The process and every process below it (the browser's zygote, renderer and utility processes).
Tree processTree(qint64 pid) {
    Tree tree;
    QList<qint64> pending{pid};
    while (!pending.isEmpty()) {
        const qint64 p = pending.takeFirst();
        tree.rssMb += fieldKb(QStringLiteral("/proc/%1/status").arg(p), "VmRSS:") / 1024.0;
        tree.pssMb += fieldKb(QStringLiteral("/proc/%1/smaps_rollup").arg(p), "Pss:") / 1024.0;
        ++tree.processes;
        for (const QString &task :
             QDir(QStringLiteral("/proc/%1/task").arg(p)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(p).arg(task));
            if (!children.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray &child : children.readAll().split(' '))
                if (!child.trimmed().isEmpty()) pending.append(child.trimmed().toLongLong());
        }
    }
    return tree;
}

// One window process spoken to line by line.
class Window {
public:
    explicit Window(const QString &program) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")))
            env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        // The browser refuses to start as root with its sandbox on.
        if (::geteuid() == 0) env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {});
    }
    ~Window() {
        send(QStringLiteral("quit"));
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void send(const QString &line) {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(1000);
    }

    // The next line that starts with word, or nothing within the limit.
    std::optional<QByteArray> await(const QByteArray &word, int limitMs = 30000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < limitMs) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith(word)) return line.mid(word.size()).trimmed();
            }
            if (m_process.state() == QProcess::NotRunning) return std::nullopt;
            m_process.waitForReadyRead(50);
        }
        return std::nullopt;
    }

    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

struct Subject {
    QString program;
    QString openCommand;
    QString pointCommand; // sent kPointerRestMs before the open, when set
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The unit program, on loopback or in the namespace of the delayed link.
class UnitProgram {
public:
    UnitProgram() {
        const QString host = qEnvironmentVariable("NUBRELA_BENCH_UNIT_HOST", QStringLiteral("127.0.0.1"));
        const QString netns = qEnvironmentVariable("NUBRELA_BENCH_UNIT_NETNS");
        const QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--bind"), host};
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (netns.isEmpty())
            m_process.start(QStringLiteral(NUBRELA_UNIT_SIM_PROGRAM), args);
        else // `ip netns exec` becomes the unit program itself
            m_process.start(QStringLiteral("ip"),
                            QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns,
                                        QStringLiteral(NUBRELA_UNIT_SIM_PROGRAM)} +
                                args);
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10'000)) {
        }
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (line.startsWith(QLatin1String("listening on ")))
            m_port = line.section(QLatin1Char(':'), -1).toInt();
        m_host = host;
    }
    ~UnitProgram() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(5000);
    }
    int port() const { return m_port; }
    const QString &host() const { return m_host; }

private:
    QProcess m_process;
    QString m_host;
    int m_port = 0;
};

// Each iteration a window of its own, started afresh, and its first open.
void BM_ConsoleFirstOpen(benchmark::State &state, const Subject &subject, const std::string &name) {
    Figures &figures = g_figures[name];
    for (auto _ : state) {
        Window window(subject.program);
        if (!window.await("ready")) {
            state.SkipWithError("the window did not start");
            figures.firstOpenMs.clear();
            return;
        }
        if (!subject.pointCommand.isEmpty()) {
            window.send(subject.pointCommand);
            QThread::msleep(kPointerRestMs);
        }
        window.send(subject.openCommand);
        const auto loaded = window.await("loaded");
        if (!loaded) {
            state.SkipWithError("the page did not load");
            figures.firstOpenMs.clear();
            return;
        }
        const double ms = loaded->toDouble();
        state.SetIterationTime(ms / 1000.0);
        figures.firstOpenMs.push_back(ms);
        QThread::msleep(kSettleMs);
        const Tree tree = processTree(window.pid());
        figures.firstRssMb.push_back(tree.rssMb);
        figures.firstPssMb.push_back(tree.pssMb);
    }
}

void BM_ConsoleOpen(benchmark::State &state, const Subject &subject, const std::string &name) {
    Window window(subject.program);
    Figures &figures = g_figures[name];
    if (!window.await("ready")) {
        state.SkipWithError("the window did not start");
        return;
    }
    // A failed run leaves no figure.
    const auto failed = [&](const char *why) {
        state.SkipWithError(why);
        figures.openMs.clear();
    };
    for (auto _ : state) {
        if (!subject.pointCommand.isEmpty()) {
            window.send(subject.pointCommand);
            QThread::msleep(kPointerRestMs);
        }
        window.send(subject.openCommand);
        const auto loaded = window.await("loaded");
        if (!loaded) return failed("the page did not load");
        const double ms = loaded->toDouble();
        state.SetIterationTime(ms / 1000.0);
        figures.openMs.push_back(ms);
        QThread::msleep(kSettleMs);
        const Tree tree = processTree(window.pid());
        figures.rssMb.push_back(tree.rssMb);
        figures.pssMb.push_back(tree.pssMb);
        state.counters["processes"] = tree.processes;
        window.send(QStringLiteral("close"));
        if (!window.await("closed")) return failed("the page did not close");
        QThread::msleep(500); // the pop transition, the logout page
    }
    state.counters["rss_mb"] = figures.rssMb.back();
    state.counters["pss_mb"] = figures.pssMb.back();
}

double mean(const std::vector<double> &values, std::size_t from = 0) {
    double total = 0;
    for (std::size_t i = from; i < values.size(); ++i) total += values[i];
    return values.size() > from ? total / double(values.size() - from) : 0.0;
}

bool seed(const Configuration &config) {
    KeychainSecureStore store;
    const SecureStoreResult written =
        QCoro::waitFor(store.write(store_keys::configurations, encodeConfigurations({config})));
    if (!written) std::fprintf(stderr, "could not seed the secure store: %s\n", qPrintable(written.error));
    return bool(written);
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    UnitProgram unit;
    if (unit.port() <= 0) {
        std::fprintf(stderr, "the simulated unit did not start\n");
        return 1;
    }
    const Configuration config({.name = QStringLiteral("Magazzino nord"),
                                .url = unit.host(),
                                .port = unit.port(),
                                .username = QStringLiteral("admin"),
                                .password = QStringLiteral("admin"),
                                .useMobileUI = false});
    if (!seed(config)) return 1;
    const QString page = buildLoginUri(config).value_or(QUrl()).toString(QUrl::FullyEncoded);

    const Subject bare{kBareWebEngine, QStringLiteral("open ") + page, {}};
    const Subject ours{kConsoleApp, QStringLiteral("open ") + config.id(), {}};
    const Subject oursPointed{kConsoleApp, QStringLiteral("open ") + config.id(),
                              QStringLiteral("point ") + config.id()};
    benchmark::RegisterBenchmark("console_first_open/bare_webengine", BM_ConsoleFirstOpen, bare, "bare")
        ->Iterations(kFreshStarts)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("console_first_open/nubrela_tap_to_loaded", BM_ConsoleFirstOpen, ours,
                                 "nubrela")
        ->Iterations(kFreshStarts)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("console_first_open/nubrela_pointer_rested_then_tap", BM_ConsoleFirstOpen,
                                 oursPointed, "nubrela_pointed")
        ->Iterations(kFreshStarts)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("console_open/bare_webengine", BM_ConsoleOpen, bare, "bare")
        ->Iterations(kOpens)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("console_open/nubrela_tap_to_loaded", BM_ConsoleOpen, ours, "nubrela")
        ->Iterations(kOpens)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("console_open/nubrela_pointer_rested_then_tap", BM_ConsoleOpen, oursPointed,
                                 "nubrela_pointed_later")
        ->Iterations(kOpens)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Figures &n = g_figures["nubrela"];
    Figures &b = g_figures["bare"];
    Figures &p = g_figures["nubrela_pointed"];
    Figures &pl = g_figures["nubrela_pointed_later"];
    const bool allRan = n.openMs.size() == std::size_t(kOpens) && b.openMs.size() == std::size_t(kOpens) &&
                        n.firstOpenMs.size() == std::size_t(kFreshStarts) &&
                        b.firstOpenMs.size() == std::size_t(kFreshStarts) &&
                        p.firstOpenMs.size() == std::size_t(kFreshStarts) &&
                        pl.openMs.size() == std::size_t(kOpens);
    if (!allRan) return 1; // a failed run prints no figure
    const auto ratio = [](double ours, double theirs) { return theirs > 0 ? ours / theirs : 0.0; };
    std::printf("first open, tap to page loaded (median of %d fresh starts): nubrela %.0f ms, bare %.0f ms, "
                "ratio %.2f (goal <= 1.3)\n",
                kFreshStarts, median(n.firstOpenMs), median(b.firstOpenMs),
                ratio(median(n.firstOpenMs), median(b.firstOpenMs)));
    std::printf(
        "first open, tap to page loaded after the pointer rested %d ms on the card (median of %d fresh "
        "starts): nubrela %.0f ms, bare %.0f ms, ratio %.2f (goal <= 1.3)\n",
        kPointerRestMs, kFreshStarts, median(p.firstOpenMs), median(b.firstOpenMs),
        ratio(median(p.firstOpenMs), median(b.firstOpenMs)));
    std::printf("later opens (mean of %zu): nubrela %.0f ms, bare %.0f ms, ratio %.2f (goal <= 1.3)\n",
                n.openMs.size() - 1, mean(n.openMs, 1), mean(b.openMs, 1),
                ratio(mean(n.openMs, 1), mean(b.openMs, 1)));
    std::printf(
        "later opens, tapped after the pointer rested %d ms on the card (mean of %zu): nubrela %.0f ms, "
        "bare %.0f ms, ratio %.2f (goal <= 1.3)\n",
        kPointerRestMs, pl.openMs.size() - 1, mean(pl.openMs, 1), mean(b.openMs, 1),
        ratio(mean(pl.openMs, 1), mean(b.openMs, 1)));
    std::printf("process tree with the page open, first open: RSS nubrela %.0f MB, bare %.0f MB, ratio %.2f; "
                "PSS nubrela %.0f MB, bare %.0f MB, ratio %.2f (goal <= 1.3)\n",
                median(n.firstRssMb), median(b.firstRssMb), ratio(median(n.firstRssMb), median(b.firstRssMb)),
                median(n.firstPssMb), median(b.firstPssMb),
                ratio(median(n.firstPssMb), median(b.firstPssMb)));
    std::printf("process tree with the page open, last open: RSS nubrela %.0f MB, bare %.0f MB, ratio %.2f; "
                "PSS nubrela %.0f MB, bare %.0f MB, ratio %.2f (no goal)\n",
                n.rssMb.back(), b.rssMb.back(), ratio(n.rssMb.back(), b.rssMb.back()), n.pssMb.back(),
                b.pssMb.back(), ratio(n.pssMb.back(), b.pssMb.back()));
    return 0;
}
