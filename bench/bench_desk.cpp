// The real program on its home screen, its QML and drawing included, watching 10, 100 and 500
// simulated HTTPS units with status monitoring and alert notifications on and every fifth unit
// with unread alerts (its bell blinking): the CPU of every thread of the program between cycles
// and over whole cycle periods, and its resident size. Then 500 units none of whose alerts were
// seen, as after a large import: 5,000 new alerts in the first cycle, the resident size at its
// peak and once the cycles after it have run. The units are nubrela-unit-sim programs of their
// own; a few of them are asked how many requests they have had, which tells when a cycle starts and
// ends. Needs a display, a session bus and an unlocked keyring:
//   scripts/lib/private-session --xvfb -- build/bench/bench_desk
#include "app/models/configuration.h"
#include "app/models/durations.h"
#include "app/platform/keychain_secure_store.h"
#include "app/platform/local_preferences_store.h"
#include "app/platform/profile.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/store_keys.h"

#include "bench/process_figures.h"
#include "bench/seeded_alert_state.h"
#include "bench/unit_programs.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace nubrela;

constexpr int kMostUnits = 500;
// Cycles watched after the first; the spells between cycles measured are those after the second
// and later ones, when the start-up's own work is over.
constexpr int kCyclesWatched = 3;
// After a cycle's last answer: its redraw gathered, its commits written.
constexpr qint64 kSettleAfterCycleMs = 1500;
constexpr int kSampleEveryMs = 100;

// One look at the program and at the units asked.
struct Sample {
    qint64 atMs = 0;
    std::map<std::string, double> cpuMsByThread;
    double residentMb = 0, ownResidentMb = 0;
    std::vector<long> requests; // of the units asked, in their order
};

// How many requests a few of the units have had, asked on their own control address (which the
// units do not count as requests).
class RequestCounts {
public:
    explicit RequestCounts(std::vector<int> ports)
        : m_ports(std::move(ports)) {}

    // nullopt when a unit did not answer.
    std::optional<std::vector<long>> read() {
        std::vector<long> counts(m_ports.size(), -1);
        int pending = int(m_ports.size());
        QEventLoop loop;
        for (std::size_t i = 0; i < m_ports.size(); ++i) {
            QNetworkRequest request(
                QUrl(QStringLiteral("https://%1:%2/__sim/stats").arg(bench::unitHost()).arg(m_ports[i])));
            request.setTransferTimeout(5000);
            QNetworkReply *reply = m_network.get(request);
            QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply] { reply->ignoreSslErrors(); });
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, i] {
                const QJsonObject stats = QJsonDocument::fromJson(reply->readAll()).object();
                if (reply->error() == QNetworkReply::NoError && stats.contains(QLatin1String("requests")))
                    counts[i] = long(stats.value(QLatin1String("requests")).toInteger());
                reply->deleteLater();
                if (--pending == 0) loop.quit();
            });
        }
        loop.exec();
        if (std::find(counts.begin(), counts.end(), -1) != counts.end()) return std::nullopt;
        return counts;
    }

private:
    std::vector<int> m_ports;
    QNetworkAccessManager m_network;
};

void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A profile of its own for each run: its secure store holds the units, its preferences turn
// monitoring on and hold the alerts already seen.
class PreparedProfile {
public:
    PreparedProfile(const QString &name, const ConfigurationList &units, int blinkEvery, bool alertsSeen)
        : m_profile(std::get<Profile>(Profile::named(name))) {
        KeychainSecureStore store(m_profile.secureStoreServiceName());
        const SecureStoreResult written =
            QCoro::waitFor(store.write(store_keys::configurations, encodeConfigurations(units)));
        if (!written)
            throw std::runtime_error("could not seed the secure store: " + written.error.toStdString());
        m_iniPath = SettingsPreferencesStore(m_profile).fileName();
        QSettings settings(m_iniPath, QSettings::IniFormat);
        settings.setValue(QString(store_keys::homeMonitoringEnabled), true);
        if (alertsSeen)
            bench::seedSeenAlerts(settings, units, {}, [blinkEvery](int i) {
                return blinkEvery > 0 && i % blinkEvery == 0 ? 10 : 0;
            });
        settings.sync();
    }
    ~PreparedProfile() {
        QFile::remove(m_iniPath);
        QFile::remove(LocalPreferencesStore::databasePathFor(m_iniPath));
    }
    PreparedProfile(const PreparedProfile &) = delete;
    PreparedProfile &operator=(const PreparedProfile &) = delete;

    QString name() const { return m_profile.name(); }

private:
    Profile m_profile;
    QString m_iniPath;
};

ConfigurationList unitsOf(const bench::UnitPrograms &programs, int count) {
    ConfigurationList list;
    for (int i = 0; i < count; ++i) {
        Configuration::Fields fields;
        fields.id = QStringLiteral("unit-%1").arg(i);
        fields.name = QStringLiteral("Unit %1").arg(i);
        fields.url = bench::unitHost();
        fields.port = programs.ports()[std::size_t(i)];
        fields.username = QStringLiteral("admin");
        fields.password = QStringLiteral("admin");
        fields.useHttps = true;
        fields.enableAlertNotifications = true;
        list.append(Configuration(fields));
    }
    return list;
}

// A cycle: from the first sample that saw the first unit asked again after a quiet spell, to the
// last sample before the next start that saw any of the units asked change. A unit is asked more
// than once in a cycle (its status, then its alerts), so a change soon after the last one is the
// same cycle's.
struct Cycle {
    std::size_t start = 0, end = 0;
};
constexpr qint64 kQuietBetweenCyclesMs = 2000;

std::vector<Cycle> cyclesIn(const std::vector<Sample> &samples) {
    std::vector<Cycle> cycles;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].requests == samples[i - 1].requests) continue;
        const bool firstAsked = samples[i].requests.front() != samples[i - 1].requests.front();
        const bool afterQuiet =
            cycles.empty() || samples[i].atMs - samples[cycles.back().end].atMs > kQuietBetweenCyclesMs;
        if (firstAsked && afterQuiet)
            cycles.push_back({i, i});
        else if (!cycles.empty())
            cycles.back().end = i;
    }
    return cycles;
}

struct DeskFigures {
    double betweenCyclesShare = 0; // of one core, every thread
    double periodShare = 0;        // over whole cycle periods
    std::map<std::string, double> betweenCyclesShareByThread, periodShareByThread;
    double mainThreadMsPerUnitPerCycle = 0;
    double residentMb = 0, peakResidentMb = 0;
    double childrenResidentMb = 0; // of the processes it started
};
// By units, a bell blinking on every how many units (0: none), and whether the alerts were seen.
using DeskKey = std::tuple<int, int, bool>;
std::map<DeskKey, DeskFigures> g_desks;
bool g_failed = false;

void fail(benchmark::State &state, const std::string &why) {
    state.SkipWithError(why.c_str());
    g_failed = true;
}

std::unique_ptr<bench::UnitPrograms> g_units;

void BM_Desk(benchmark::State &state) {
    const int unitCount = int(state.range(0));
    const int blinkEvery = int(state.range(1));
    const bool alertsSeen = state.range(2) != 0;
    const ConfigurationList units = unitsOf(*g_units, unitCount);
    for (auto _ : state) {
        const PreparedProfile profile(QStringLiteral("bench-desk-%1-%2-%3-%4")
                                          .arg(unitCount)
                                          .arg(blinkEvery)
                                          .arg(alertsSeen)
                                          .arg(QCoreApplication::applicationPid()),
                                      units, blinkEvery, alertsSeen);
        std::vector<int> asked;
        for (const int index : std::set<int>{0, unitCount / 2, unitCount - 1})
            asked.push_back(g_units->ports()[std::size_t(index)]);
        RequestCounts counts(asked);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(Profile::environmentVariable), profile.name());
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        program.setProcessEnvironment(env);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(QProcess::nullDevice());
        program.start(QStringLiteral(NUBRELA_PROGRAM), {});
        if (!program.waitForStarted(10'000)) return fail(state, "the program did not start");
        const qint64 pid = program.processId();

        std::vector<Sample> samples;
        QElapsedTimer clock;
        clock.start();
        // The first cycle, kCyclesWatched more and the start of one after them; a cycle every
        // poll interval, so the limit stops only a program that stopped cycling.
        const qint64 limitMs = (kCyclesWatched + 3) * qint64(Durations{}.pollInterval.count()) + 30'000;
        while (cyclesIn(samples).size() < std::size_t(kCyclesWatched + 2) && clock.elapsed() < limitMs) {
            if (program.state() != QProcess::Running) break;
            Sample sample;
            sample.atMs = clock.elapsed();
            sample.cpuMsByThread = bench::threadCpuMsByName(pid);
            sample.residentMb = bench::residentMb(pid);
            sample.ownResidentMb = bench::ownResidentMb(pid);
            const auto requests = counts.read();
            if (!requests) break;
            sample.requests = *requests;
            samples.push_back(std::move(sample));
            waitMs(kSampleEveryMs);
        }
        const bool running = program.state() == QProcess::Running;
        program.terminate();
        if (!program.waitForFinished(10'000)) {
            program.kill();
            program.waitForFinished(5000);
        }
        const std::vector<Cycle> cycles = cyclesIn(samples);
        if (!running) return fail(state, "the program ended while it was watched");
        if (cycles.size() < std::size_t(kCyclesWatched + 2))
            return fail(state, "the program did not cycle: " + std::to_string(cycles.size()) +
                                   " cycles seen in " +
                                   std::to_string(samples.empty() ? 0 : samples.back().atMs / 1000) + " s, " +
                                   std::to_string(samples.size()) + " looks at the units");

        DeskFigures figures;
        double quietMs = 0, quietCpuMs = 0;
        std::map<std::string, double> quietCpuByThread;
        // Between the end of a cycle (settled) and two samples before the next one's first sign,
        // as that sample was taken before its first exchange but not necessarily before its start.
        for (std::size_t c = 1; c + 1 < cycles.size(); ++c) {
            std::size_t from = cycles[c].end;
            while (from < samples.size() &&
                   samples[from].atMs < samples[cycles[c].end].atMs + kSettleAfterCycleMs)
                ++from;
            const std::size_t to = cycles[c + 1].start - 2;
            if (from >= to) return fail(state, "no quiet spell between two cycles");
            quietMs += double(samples[to].atMs - samples[from].atMs);
            for (const auto &[name, ms] : samples[to].cpuMsByThread) {
                const auto before = samples[from].cpuMsByThread.find(name);
                const double spent = ms - (before == samples[from].cpuMsByThread.end() ? 0 : before->second);
                quietCpuByThread[name] += spent;
                quietCpuMs += spent;
            }
        }
        figures.betweenCyclesShare = quietCpuMs / quietMs;
        for (const auto &[name, ms] : quietCpuByThread)
            figures.betweenCyclesShareByThread[name] = ms / quietMs;
        const Sample &first = samples[cycles[1].start], &last = samples[cycles.back().start];
        const double periods = double(cycles.size() - 2);
        figures.periodShare = (bench::totalOf(last.cpuMsByThread) - bench::totalOf(first.cpuMsByThread)) /
                              double(last.atMs - first.atMs);
        for (const auto &[name, ms] : last.cpuMsByThread) {
            const auto before = first.cpuMsByThread.find(name);
            figures.periodShareByThread[name] =
                (ms - (before == first.cpuMsByThread.end() ? 0 : before->second)) /
                double(last.atMs - first.atMs);
        }
        figures.mainThreadMsPerUnitPerCycle =
            (last.cpuMsByThread.at("main thread") - first.cpuMsByThread.at("main thread")) / periods /
            unitCount;
        figures.residentMb = samples.back().residentMb;
        figures.childrenResidentMb = samples.back().residentMb - samples.back().ownResidentMb;
        for (const Sample &sample : samples)
            figures.peakResidentMb = std::max(figures.peakResidentMb, sample.residentMb);
        state.counters["cpu_share_between_cycles"] = figures.betweenCyclesShare;
        state.counters["cpu_share_over_periods"] = figures.periodShare;
        state.counters["resident_mb"] = figures.residentMb;
        state.counters["peak_resident_mb"] = figures.peakResidentMb;
        g_desks[{unitCount, blinkEvery, alertsSeen}] = figures;
    }
}

// Every fifth unit's bell blinks; the 500 units once with none blinking, which sets the blink's
// own cost apart.
constexpr int kBlinkEvery = 5;
BENCHMARK(BM_Desk)
    ->ArgNames({"units", "blink_every", "alerts_seen"})
    ->Args({10, kBlinkEvery, 1})
    ->Args({100, kBlinkEvery, 1})
    ->Args({kMostUnits, kBlinkEvery, 1})
    ->Args({kMostUnits, 0, 1})
    ->Args({kMostUnits, kBlinkEvery, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void printDesk(const DeskKey &key, const DeskFigures &figures) {
    const auto &[units, blinkEvery, alertsSeen] = key;
    const QByteArray desk =
        (alertsSeen ? QStringLiteral("desk of %1 HTTPS units, %2 blinking")
                          .arg(units)
                          .arg(blinkEvery ? units / blinkEvery : 0)
                    : QStringLiteral("desk of %1 HTTPS units after %2 new alerts").arg(units).arg(units * 10))
            .toUtf8();
    const bool goal = units == kMostUnits && blinkEvery == kBlinkEvery && alertsSeen;
    std::printf("%s: CPU of all threads between cycles, of one core: %.2f %% (%s)\n", desk.constData(),
                figures.betweenCyclesShare * 100, goal ? "goal <= 3 %" : "no goal");
    std::printf("%s: CPU of all threads over whole cycle periods, of one core: %.2f %% (no goal)\n",
                desk.constData(), figures.periodShare * 100);
    std::printf("%s: main thread per unit per cycle: %.3f ms (no goal)\n", desk.constData(),
                figures.mainThreadMsPerUnitPerCycle);
    for (const auto &[thread, share] : figures.betweenCyclesShareByThread)
        if (share >= 0.0005)
            std::printf("%s, thread \"%s\" between cycles: %.2f %% (no goal)\n", desk.constData(),
                        thread.c_str(), share * 100);
    for (const auto &[thread, share] : figures.periodShareByThread)
        if (share >= 0.001)
            std::printf("%s, thread \"%s\" over whole cycle periods: %.2f %% (no goal)\n", desk.constData(),
                        thread.c_str(), share * 100);
    std::printf("%s: resident size: %.1f MB (no goal)\n", desk.constData(), figures.residentMb);
    std::printf("%s: resident size of the processes the program started: %.1f MB (no goal)\n",
                desk.constData(), figures.childrenResidentMb);
    if (!alertsSeen)
        std::printf("%s: resident size at its peak: %.1f MB (no goal)\n", desk.constData(),
                    figures.peakResidentMb);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_units = std::make_unique<bench::UnitPrograms>(kMostUnits, true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_units.reset();
    std::printf("\n");
    // Only figures of runs that passed their checks; a failed run has none, and fails the program.
    for (const auto &[key, figures] : g_desks) printDesk(key, figures);
    const auto small = g_desks.find({10, kBlinkEvery, true});
    if (small == g_desks.end()) return g_failed ? 1 : 0;
    for (const bool alertsSeen : {true, false}) {
        const auto large = g_desks.find({kMostUnits, kBlinkEvery, alertsSeen});
        if (large == g_desks.end()) continue;
        std::printf("desk of 500 HTTPS units%s: resident size above the same program with 10 units: %.1f MB "
                    "(goal <= 100 MB)\n",
                    alertsSeen ? "" : ", 4 cycles after 5000 new alerts",
                    large->second.residentMb - small->second.residentMb);
    }
    return g_failed ? 1 : 0;
}
