// A control room at scale: one nubrela-watch program over 500 simulated units, 20 headless desks
// following it through a real mosquitto broker (TLS, password file) on loopback. Reports the
// polls each unit gets per cycle (each desk polling on its own: 20), the time from a unit's new
// alert to the notification at every desk, and the watcher's CPU and memory at 500 units. The
// watcher is a process of its own, so its figures are its alone.
//
// A shared room: 5,000 simulated units (NUBRELA_BENCH_ROOM_SHARED_UNITS) over 4 watchers and 20
// headless desks. Reports the polls per unit per cycle, the broker's messages in a quiet cycle,
// each watcher's CPU per cycle and memory, and what happens when one watcher is killed: how soon
// its units are polled again, and whether any alert is lost or notified twice.
#include "app/controlroom/room_messages.h"
#include "app/controlroom/room_topics.h"
#include "app/controlroom/unit_rendezvous.h"
#include "app/models/json_text.h"
#include "tests/support/headless_desk.h"
#include "tests/support/mosquitto_broker.h"
#include "tools/unit-sim/unit_simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using namespace nubrela;
using namespace nubrela::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Unset, non-numeric, zero and negative values all fall back to 500, because
// qEnvironmentVariableIntValue returns 0 when it cannot read a number.
const int kUnits = qEnvironmentVariableIntValue("NUBRELA_BENCH_ROOM_UNITS") > 0
                       ? qEnvironmentVariableIntValue("NUBRELA_BENCH_ROOM_UNITS")
                       : 500;
constexpr int kDesks = 20;
constexpr int kAlertedUnits = 20;
// Passed to the watchers as --interval and used again for the pauses and the printed goals, so the
// measured cycle and its goals move together.
constexpr int kIntervalSeconds = 10; // the product's own

// Filled by runRoom and printed by main after the benchmarks have ended. The worst-case members
// grow through std::max from 0, so they hold for one iteration per process. A figure that a run
// did not reach prints as 0.
struct Figures {
    double pollsPerUnitPerCycle = 0;
    double cycleMs = 0;
    double worstAlertToAllDesksMs = 0;
    // Counted from the start of the first alert fetch that began at or after the alert was added,
    // which takes the wait for the next cycle out of the figure.
    double worstFetchToAllDesksMs = 0;
    double readAtOneToAllOthersMs = 0;
    double watcherCpuMsPerCycle = 0;
    double watcherCpuPercent = 0;
    long watcherRssKiB = 0;
    long watcherPeakKiB = 0;
};
Figures g_figures;

// Waits while keeping this thread's event loop turning, since the desks and the spy live in this
// process and report through Qt signals. The condition is tested before the deadline, so one that
// comes true late but before the next test still passes. A timeout throws, which guarded() turns
// into a benchmark error naming what was awaited.
void spin(const std::function<bool()> &done, std::chrono::seconds limit, const char *what) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            throw std::runtime_error(std::string("the room did not settle in time: ") + what);
        // The 20 ms is an upper bound for handling pending events, not a sleep. With nothing
        // pending the call returns at once and the condition is tested again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// CPU time the process has used since it started, user and system together, so callers take a
// difference of two readings. It comes in clock ticks: at 100 ticks a second, 150 ticks give 1500
// ms and nothing finer than 10 ms shows. A process that is gone reads as 0.
double processCpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces, closed by the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The split starts at the state, the third field of the stat line, so index 11 is field 14
    // (user ticks) and index 12 is field 15 (system ticks). QList::value gives an empty entry past
    // the end, which counts as 0.
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Pass the field name with its colon, as in "VmRSS:". From a line like "VmRSS:  20480 kB" the name
// is cut off, the rest trimmed and its first word, 20480, returned. A missing file or field gives
// 0.
long processKiB(qint64 pid, const char *field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Simulated units on loopback, each with this many worker threads, and their list written as a
// config.nbr for the watchers to import; every desk knows every unit.
ConfigurationList startUnits(int count, std::size_t workerThreads,
                             std::vector<std::unique_ptr<sim::UnitSimulator>> &units,
                             const QString &configFile, std::vector<std::unique_ptr<HeadlessDesk>> &desks) {
    ConfigurationList configs;
    for (int i = 0; i < count; ++i) {
        sim::UnitOptions options;
        options.workerThreads = workerThreads;
        units.push_back(std::make_unique<sim::UnitSimulator>(options));
        Configuration::Fields fields;
        // The number in the id is the index into both units and configs. The runs rely on this to
        // get from an alert's unit id back to the simulator and its configuration.
        fields.id = QStringLiteral("unit-%1").arg(i);
        fields.name = QStringLiteral("Unit %1").arg(i);
        fields.url = QStringLiteral("127.0.0.1");
        // The simulator is started here and the port it returns goes into the configuration, so a
        // unit must be running before its entry can be written.
        fields.port = units.back()->start(0);
        fields.username = QStringLiteral("admin");
        fields.password = QStringLiteral("admin");
        fields.enableAlertNotifications = true;
        configs.append(Configuration(fields));
    }
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write config.nbr");
    file.write(compactJsonUtf8(configurationsToJson(configs)));
    // Closed before returning, so that the buffered text is on disk when a watcher process imports
    // the file.
    file.close();
    // The desks were built with an empty list, before there were any units, and learn of them
    // here.
    for (auto &desk : desks)
        for (const Configuration &config : configs) desk->provider.addConfiguration(config);
    return configs;
}

// A watcher with these options, its broker password stored first as an operator would.
std::unique_ptr<QProcess> startWatcher(const QStringList &common, const QString &configFile) {
    // The program runs twice with the same common options. The first run reads the password from
    // standard input and ends, the second is the watcher itself. Both get the same --data-dir from
    // common.
    QProcess store;
    store.start(QStringLiteral(NUBRELA_WATCH_PROGRAM),
                common + QStringList{QStringLiteral("--store-broker-password")});
    store.waitForStarted();
    store.write("bench-watcher-pw\n");
    // Closing the channel gives the child an end of input after the one line.
    store.closeWriteChannel();
    store.waitForFinished(30'000);
    auto watcher = std::make_unique<QProcess>();
    // The watcher's error output goes straight to the bench's own, where the reason for a failed
    // start can be read.
    watcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    watcher->start(QStringLiteral(NUBRELA_WATCH_PROGRAM),
                   common + QStringList{QStringLiteral("--import"), configFile});
    // Started means that the process runs, not that it has reached the broker. Callers wait for
    // the desks to see its work.
    if (!watcher->waitForStarted()) throw std::runtime_error("nubrela-watch did not start");
    return watcher;
}

// Broker, folder, desks, units and watcher are declared in this order, so an exception destroys
// them in reverse: the watcher goes first, while the broker and the units it talks to are still
// there.
void runRoom(benchmark::State &state) {
    for (auto _ : state) {
        // The two accounts must match what the clients use: startWatcher pipes in the watcher's
        // password, and deskBroker carries the desk's.
        MosquittoBroker broker{{{QStringLiteral("watcher"), QStringLiteral("bench-watcher-pw")},
                                {QStringLiteral("desk"), QStringLiteral("bench-desk-pw")}}};
        QTemporaryDir dir;

        // The desks first: libmosquitto's network loop waits with select(), which takes no socket
        // numbered past 1023, and the 500 units' sockets would push theirs there.
        BrokerSettings deskBroker;
        deskBroker.host = QStringLiteral("localhost");
        deskBroker.port = broker.port();
        deskBroker.caFile = broker.caFile();
        deskBroker.user = QStringLiteral("desk");
        deskBroker.password = QStringLiteral("bench-desk-pw");
        deskBroker.room = QStringLiteral("bench");
        std::vector<std::unique_ptr<HeadlessDesk>> desks;
        for (int i = 0; i < kDesks; ++i) {
            BrokerSettings settings = deskBroker;
            // MQTT client ids must differ within a broker, which disconnects an existing client
            // when another connects with the same id.
            settings.clientId = QStringLiteral("bench-desk-%1").arg(i);
            desks.push_back(std::make_unique<HeadlessDesk>(settings, ConfigurationList{}));
        }

        std::vector<std::unique_ptr<sim::UnitSimulator>> units;
        const QString configFile = dir.filePath(QStringLiteral("config.nbr"));
        // Must come before startWatcher, which imports the file written here.
        const ConfigurationList configs = startUnits(kUnits, 2, units, configFile, desks);

        const QStringList common{QStringLiteral("--broker"),   QStringLiteral("localhost"),
                                 QStringLiteral("--port"),     QString::number(broker.port()),
                                 QStringLiteral("--ca-file"),  broker.caFile(),
                                 QStringLiteral("--user"),     QStringLiteral("watcher"),
                                 QStringLiteral("--room"),     QStringLiteral("bench"),
                                 QStringLiteral("--interval"), QString::number(kIntervalSeconds),
                                 QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("watch"))};
        const std::unique_ptr<QProcess> watcherProcess = startWatcher(common, configFile);
        QProcess &watcher = *watcherProcess;

        // Every desk knows every unit's status: the room has settled.
        const auto settleStart = Clock::now();
        bool reported = false;
        spin(
            [&] {
                // After five seconds without settling, the state of the first desk and the end of
                // the broker's log are printed once, to show where a slow or stuck start hangs.
                if (Clock::now() - settleStart > 5s && !reported) {
                    reported = true;
                    std::fprintf(
                        stderr, "desk 0: state %d, connected %d, %lld statuses; unit 0 asked %zu times\n%s\n",
                        int(desks[0]->follower->state()), int(desks[0]->follower->brokerConnected()),
                        (long long)desks[0]->follower->statuses().size(), units[0]->requests().size(),
                        qPrintable(broker.log().right(3000)));
                }
                return std::all_of(desks.begin(), desks.end(), [](const auto &desk) {
                    return desk->follower->state() == RoomFollower::RoomState::following &&
                           desk->follower->statuses().size() == kUnits;
                });
            },
            120s, "every desk knows every unit");

        // Measured over whole cycles, counted on the first unit's alert fetches.
        for (auto &unit : units) unit->clearRequests();
        const auto fetchesOfFirst = [&] { return units[0]->requests(sim::RequestKind::alerts).size(); };
        spin([&] { return fetchesOfFirst() >= 1; }, 60s, "a next cycle");
        for (auto &unit : units) unit->clearRequests();
        const double cpuBefore = processCpuMs(watcher.processId());
        QElapsedTimer window;
        window.start();

        // New alerts on a few units, one every second, during the measured cycles.
        struct Alerted {
            int unit;
            Clock::time_point added;
        };
        std::vector<Alerted> alerted;
        // Same index as alerted: notified[a] collects the arrival times of alert a from all desks.
        // The slots below hold both vectors by reference, so the vectors must outlive the last
        // delivery.
        std::vector<std::vector<Clock::time_point>> notified(kAlertedUnits);
        for (int d = 0; d < kDesks; ++d) {
            QObject::connect(desks[std::size_t(d)]->follower.get(), &RoomFollower::alertsDelivered,
                             desks[std::size_t(d)]->follower.get(), [&, d](const QStringList &ids) {
                                 // Taken once per signal, so all the ids delivered together share
                                 // one arrival time.
                                 const auto now = Clock::now();
                                 for (const QString &id : ids)
                                     for (std::size_t a = 0; a < alerted.size(); ++a)
                                         if (id == QStringLiteral("unit-%1").arg(alerted[a].unit))
                                             notified[a].push_back(now);
                                 Q_UNUSED(d);
                             });
        }
        for (int a = 0; a < kAlertedUnits; ++a) {
            // Steps through the units so that the alerts do not fall on neighbours: with 500 units
            // the indexes are 13, 110, 207, 304, 401, 498, then 595 % 500 = 95. As 97 and 500
            // share no factor, the 20 units are all different.
            const int unit = (a * 97 + 13) % kUnits;
            units[std::size_t(unit)]->addAlert({{"id", 1}, {"device", "Sensore"}, {"state", "ALLARME"}});
            // Recorded before spin() next handles events, because the slot looks ids up in alerted
            // and ignores one it does not find there.
            alerted.push_back({unit, Clock::now()});
            // Half a second apart, 20 alerts spread over about 10 s, one full polling interval.
            // They therefore meet the watcher at different points of its cycle, including just
            // after a poll.
            const auto next = Clock::now() + 500ms;
            spin([&] { return Clock::now() >= next; }, 5s, "a pause");
        }
        spin(
            [&] {
                return std::all_of(notified.begin(), notified.end(),
                                   [](const auto &times) { return times.size() >= std::size_t(kDesks); });
            },
            120s, "every alert at every desk");
        // The operator at the first desk reads them all: every other desk drops them.
        const auto readAt = Clock::now();
        // QCoro::waitFor runs the event loop until the task is finished, so the units are marked
        // one after another. readAt lies before the first of them, so the figure covers all 20
        // marks and not just the last one's way to the desks.
        for (const Alerted &a : alerted) {
            const QString id = QStringLiteral("unit-%1").arg(a.unit);
            QCoro::waitFor(desks[0]->follower->markRead(id, alertSignatureSet(desks[0]->unread(id))));
        }
        spin(
            [&] {
                // Starts at 1, because desk 0 is the one that read the alerts.
                for (std::size_t d = 1; d < desks.size(); ++d)
                    for (const Alerted &a : alerted)
                        if (desks[d]->unreadCount(QStringLiteral("unit-%1").arg(a.unit)) != 0) return false;
                return true;
            },
            60s, "the read alerts gone from every other desk");
        g_figures.readAtOneToAllOthersMs =
            double(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - readAt).count());

        // Two more cycles start, so the window holds whole ones.
        const auto cyclesSoFar = fetchesOfFirst();
        // This also guarantees at least two fetches of the first unit since the records were
        // cleared, so the number of cycles below is at least 1 and can be divided by.
        spin([&] { return fetchesOfFirst() >= cyclesSoFar + 2; }, 60s, "two more cycles");
        const double windowMs = double(window.elapsed());
        // Read right after the window's length, so both cover the same stretch. 500 ms of CPU in a
        // 20,000 ms window makes 2.5 % of one core.
        const double cpuMs = processCpuMs(watcher.processId()) - cpuBefore;
        const double cycles = double(fetchesOfFirst()) - 1.0; // the last one has only started

        // Per unit: its status polls up to its last alert fetch, over the cycles those span (each
        // cycle asks the status, then the alerts).
        double pollRatioSum = 0;
        std::vector<std::pair<Clock::time_point, Clock::time_point>> spans;
        for (auto &unit : units) {
            const auto status = unit->requests(sim::RequestKind::status);
            const auto fetches = unit->requests(sim::RequestKind::alerts);
            if (fetches.empty()) throw std::runtime_error("a unit was never asked for its alerts");
            // Between two alert fetches of a unit lies exactly one cycle, and in it its status polls.
            const auto polls = std::count_if(status.begin(), status.end(), [&](const auto &r) {
                return r.started > fetches.front().started && r.started <= fetches.back().started;
            });
            // One fetch spans no cycle, and the division below would be by zero.
            if (fetches.size() < 2) throw std::runtime_error("a unit was asked in fewer than two cycles");
            pollRatioSum += double(polls) / double(fetches.size() - 1);
            // Status and alert requests of all units go into one list, from which the watcher's
            // cycles are read back as bursts.
            for (const auto &r : status) spans.push_back({r.started, r.finished});
            for (const auto &r : fetches) spans.push_back({r.started, r.finished});
        }
        Figures &f = g_figures;
        f.pollsPerUnitPerCycle = pollRatioSum / double(kUnits);
        // The cycles are the bursts of requests with a quiet second or more between them; the first and
        // the last burst of the window may be cut, the ones between are whole.
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<Clock::time_point, Clock::time_point>> bursts;
        Clock::time_point lastStart{};
        for (const auto &[start, finish] : spans) {
            // The gap runs from start to start. Starts at 0, 0.2, 0.9 and 9.8 s make two bursts:
            // the first three lie within a second of each other, the fourth comes 8.9 s later.
            if (bursts.empty() || start - lastStart > 1s)
                bursts.push_back({start, finish});
            else
                bursts.back().second = std::max(bursts.back().second, finish);
            // The end of a burst is the latest finish seen, as a request that started earlier may
            // finish after later ones.
            lastStart = start;
        }
        double wholeMs = 0;
        int whole = 0;
        // Of four bursts, the second and the third are averaged. Writing b + 1 < size() rather
        // than b < size() - 1 keeps the unsigned arithmetic from wrapping when there are no
        // bursts. With fewer than three, cycleMs is 0.
        for (std::size_t b = 1; b + 1 < bursts.size(); ++b, ++whole)
            wholeMs += double(
                std::chrono::duration_cast<std::chrono::milliseconds>(bursts[b].second - bursts[b].first)
                    .count());
        f.cycleMs = whole > 0 ? wholeMs / whole : 0;
        for (std::size_t a = 0; a < alerted.size(); ++a) {
            // Not empty here, as the wait above ended only when each alert had at least kDesks
            // arrival times. The latest of them is the moment the whole room knew.
            const auto last = *std::max_element(notified[a].begin(), notified[a].end());
            f.worstAlertToAllDesksMs = std::max(
                f.worstAlertToAllDesksMs,
                double(
                    std::chrono::duration_cast<std::chrono::milliseconds>(last - alerted[a].added).count()));
            // From the watcher's fetch that brought the alert.
            const auto fetches = units[std::size_t(alerted[a].unit)]->requests(sim::RequestKind::alerts);
            Clock::time_point fetched{};
            // A fetch already under way when the alert was added is passed over, since it may have
            // been answered without it.
            for (const auto &r : fetches)
                if (r.started >= alerted[a].added) {
                    fetched = r.started;
                    break;
                }
            f.worstFetchToAllDesksMs = std::max(
                f.worstFetchToAllDesksMs,
                double(std::chrono::duration_cast<std::chrono::milliseconds>(last - fetched).count()));
        }
        f.watcherCpuMsPerCycle = cpuMs / cycles;
        f.watcherCpuPercent = 100.0 * cpuMs / windowMs;
        // Memory is read while the watcher still runs, because its /proc entry goes away with it.
        // VmRSS is the present size, VmHWM the highest so far.
        f.watcherRssKiB = processKiB(watcher.processId(), "VmRSS:");
        f.watcherPeakKiB = processKiB(watcher.processId(), "VmHWM:");
        state.counters["polls_per_unit_per_cycle"] = f.pollsPerUnitPerCycle;
        state.counters["worst_alert_to_all_desks_ms"] = f.worstAlertToAllDesksMs;
        state.counters["watcher_cpu_ms_per_cycle"] = f.watcherCpuMsPerCycle;
        state.counters["watcher_rss_kib"] = double(f.watcherRssKiB);

        // The watcher stops first so that it does not poll units that are going away, then the
        // desks leave the broker, then the units stop.
        watcher.terminate();
        watcher.waitForFinished(10'000);
        desks.clear();
        for (auto &unit : units) unit->stop();
    }
}
const int kSharedUnits = qEnvironmentVariableIntValue("NUBRELA_BENCH_ROOM_SHARED_UNITS") > 0
                             ? qEnvironmentVariableIntValue("NUBRELA_BENCH_ROOM_SHARED_UNITS")
                             : 5000;
constexpr int kWatchers = 4;
// Given to the watchers as --keep-alive. MQTT has the broker drop a client that stays silent for
// one and a half keep-alives, which is the 15 s in the goal printed for a killed watcher.
constexpr int kKeepAliveSeconds = 10; // the product's own
// An upper limit: if w-0 owns fewer units, all of its units are used.
constexpr int kKilledUnitsAlerted = 20;

// Filled by runSharedRoom. units stays 0 until the quiet cycles have been measured, and main uses
// that to decide whether there is anything to print. The vectors are appended to, one entry per
// watcher with w-0 first, so a second iteration would mix two runs.
struct SharedFigures {
    int units = 0;
    double pollsPerUnitPerCycle = 0;
    // Kept beside the average, which would hide a few units polled by two watchers at once among
    // thousands polled once.
    double mostPollsOfOneUnitPerCycle = 0;
    double quietMessagesPerCycle = 0;
    double worstRepollAfterKillMs = 0;
    int alertsExpectedPerDesk = 0;
    int alertsLost = 0;       // summed over the desks
    int alertsTakenTwice = 0; // summed over the desks
    int alertsPublishedAgain = 0;
    int againOfSecond = 0; // of those, the alerts added just before the kill
    std::vector<double> cpuMsPerCycle;
    std::vector<long> rssKiB;
};
SharedFigures g_shared;

void runSharedRoom(benchmark::State &state) {
    for (auto _ : state) {
        MosquittoBroker broker{{{QStringLiteral("watcher"), QStringLiteral("bench-watcher-pw")},
                                {QStringLiteral("desk"), QStringLiteral("bench-desk-pw")}}};
        QTemporaryDir dir;
        const QString room = QStringLiteral("shared");
        BrokerSettings deskBroker;
        deskBroker.host = QStringLiteral("localhost");
        deskBroker.port = broker.port();
        deskBroker.caFile = broker.caFile();
        deskBroker.user = QStringLiteral("desk");
        deskBroker.password = QStringLiteral("bench-desk-pw");
        deskBroker.room = room;
        // Desks and the counting spy first: their sockets must stay below 1024 (see above).
        std::vector<std::unique_ptr<HeadlessDesk>> desks;
        for (int i = 0; i < kDesks; ++i) {
            BrokerSettings settings = deskBroker;
            settings.clientId = QStringLiteral("shared-desk-%1").arg(i);
            desks.push_back(std::make_unique<HeadlessDesk>(settings, ConfigurationList{}));
        }
        BrokerSettings spySettings = deskBroker;
        spySettings.clientId = QStringLiteral("shared-spy");
        // One more client, under the desk account, that listens to the whole room. It counts the
        // broker's messages independently of what the desks make of them.
        MqttConnection spy(spySettings);
        qint64 messages = 0;
        QHash<QString, int> alertMessages; // unit id + alert id: how often the broker carried it
        QObject::connect(&spy, &MqttConnection::connected, &spy,
                         [&] { spy.subscribe(room_topics::everything(room), 1); });
        QObject::connect(&spy, &MqttConnection::messageReceived, &spy,
                         [&](const QString &topic, const QByteArray &payload, bool) {
                             // Counted before the topic is looked at, so the quiet-cycle figure
                             // covers all kinds of messages. What follows concerns alerts alone.
                             ++messages;
                             if (!topic.endsWith(QLatin1String("/alerts"))) return;
                             const auto alert = room_messages::decodeAlert(payload);
                             // The key is the unit id, a space and the alert id, such as "unit-7
                             // 2". The count by alert at the end depends on this form.
                             if (alert)
                                 ++alertMessages[alert->unitId + QLatin1Char(' ') +
                                                 alert->alert.memberText("id").value_or(QString())];
                         });
        spy.start();

        std::vector<std::unique_ptr<sim::UnitSimulator>> units;
        const QString configFile = dir.filePath(QStringLiteral("config.nbr"));
        // One worker thread per unit instead of two, as there are ten times as many units by
        // default.
        const ConfigurationList configs = startUnits(kSharedUnits, 1, units, configFile, desks);

        QStringList ids;
        std::vector<std::unique_ptr<QProcess>> watchers;
        // All four watchers import the same full list of units, but have an id and a data folder
        // of their own. ids keeps the order of watchers, so ids[0] and watchers[0] are the same
        // one, the one killed later.
        for (int w = 0; w < kWatchers; ++w) {
            const QString id = QStringLiteral("w-%1").arg(w);
            ids.append(id);
            const QStringList common{
                QStringLiteral("--broker"),     QStringLiteral("localhost"),
                QStringLiteral("--port"),       QString::number(broker.port()),
                QStringLiteral("--ca-file"),    broker.caFile(),
                QStringLiteral("--user"),       QStringLiteral("watcher"),
                QStringLiteral("--room"),       room,
                QStringLiteral("--interval"),   QString::number(kIntervalSeconds),
                QStringLiteral("--keep-alive"), QString::number(kKeepAliveSeconds),
                QStringLiteral("--watcher-id"), id,
                QStringLiteral("--data-dir"),   dir.filePath(QStringLiteral("watch-") + id)};
            watchers.push_back(startWatcher(common, configFile));
        }
        spin(
            [&] {
                return std::all_of(desks.begin(), desks.end(), [](const auto &desk) {
                    return desk->follower->state() == RoomFollower::RoomState::following &&
                           desk->follower->watchersOnline() == kWatchers &&
                           desk->follower->statuses().size() == kSharedUnits;
                });
            },
            600s, "every desk knows every unit and every watcher");
        // The moves of the start (each watcher joined a smaller room) are over after a cycle.
        const auto pause = [](std::chrono::milliseconds time) {
            const auto end = Clock::now() + time;
            spin([&] { return Clock::now() >= end; },
                 std::chrono::duration_cast<std::chrono::seconds>(time) + 5s, "a pause");
        };
        pause(std::chrono::seconds(2 * kIntervalSeconds));

        // Quiet cycles: nothing changes at any unit.
        constexpr int kCycles = 3;
        // Request records, CPU readings and the message count are all set back together, so the
        // three figures describe the same 30 s.
        for (auto &unit : units) unit->clearRequests();
        std::vector<double> cpuBefore;
        for (auto &watcher : watchers) cpuBefore.push_back(processCpuMs(watcher->processId()));
        const qint64 messagesBefore = messages;
        pause(std::chrono::seconds(kCycles * kIntervalSeconds));
        SharedFigures &f = g_shared;
        f.units = kSharedUnits;
        f.quietMessagesPerCycle = double(messages - messagesBefore) / kCycles;
        double sum = 0;
        for (auto &unit : units) {
            // Alert fetches stand for polls here. Three in the 30 s give 1.00; a unit whose
            // fetches fall on both edges of the window can show four, which is 1.33.
            const double perCycle = double(unit->requests(sim::RequestKind::alerts).size()) / kCycles;
            sum += perCycle;
            f.mostPollsOfOneUnitPerCycle = std::max(f.mostPollsOfOneUnitPerCycle, perCycle);
        }
        f.pollsPerUnitPerCycle = sum / double(units.size());
        for (std::size_t w = 0; w < watchers.size(); ++w) {
            f.cpuMsPerCycle.push_back((processCpuMs(watchers[w]->processId()) - cpuBefore[w]) / kCycles);
            f.rssKiB.push_back(processKiB(watchers[w]->processId(), "VmRSS:"));
        }

        // Alerts on units of w-0, out at every desk; then a second one each, and w-0 killed
        // before (or while) it fetches them.
        std::vector<int> ofKilled;
        // The bench works out w-0's units with the owner function over the four ids instead of
        // asking the watchers, so ids must name exactly the watchers that are running.
        for (int i = 0; i < kSharedUnits; ++i)
            if (unit_rendezvous::owner(configs[i].id(), ids) == ids[0]) ofKilled.push_back(i);
        const std::vector<int> alerted(
            ofKilled.begin(), ofKilled.begin() + std::min<std::size_t>(kKilledUnitsAlerted, ofKilled.size()));
        // Asks for an exact count per alerted unit, so a surplus alert at a desk keeps it false
        // just as a missing one does.
        const auto unreadEverywhere = [&](qsizetype count) {
            for (auto &desk : desks)
                for (const int unit : alerted)
                    if (desk->unreadCount(configs[unit].id()) != count) return false;
            return true;
        };
        for (const int unit : alerted)
            units[std::size_t(unit)]->addAlert({{"id", 1}, {"device", "Sensore"}, {"state", "ALLARME"}});
        spin([&] { return unreadEverywhere(1); }, 120s, "the first alerts at every desk");
        // A different id makes this a second alert beside the first, not a change to it. No wait
        // follows before the kill, so whether w-0 still fetches it is left to chance, and both
        // outcomes must end in two alerts at each desk.
        for (const int unit : alerted)
            units[std::size_t(unit)]->addAlert({{"id", 2}, {"device", "Sensore"}, {"state", "ALLARME"}});
        // SIGKILL cannot be caught, so the watcher gets no chance to sign off or hand over its
        // units. The time is taken before the signal, so the repoll figure includes the kill
        // itself.
        const auto killedAt = Clock::now();
        ::kill(pid_t(watchers[0]->processId()), SIGKILL);
        watchers[0]->waitForFinished();
        const auto firstFetchAfterKill = [&](int unit) -> std::optional<Clock::time_point> {
            for (const auto &r : units[std::size_t(unit)]->requests(sim::RequestKind::alerts))
                if (r.started > killedAt) return r.started;
            return std::nullopt;
        };
        spin(
            [&] {
                // Covers all the units w-0 owned, not just the alerted ones, so the figure shows
                // when the last of them was taken over.
                return std::all_of(ofKilled.begin(), ofKilled.end(),
                                   [&](int unit) { return firstFetchAfterKill(unit).has_value(); });
            },
            120s, "the killed watcher's units polled again");
        // The optional holds a value for all of these units, since the wait above ended on that
        // condition.
        for (const int unit : ofKilled)
            f.worstRepollAfterKillMs = std::max(f.worstRepollAfterKillMs,
                                                double(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                           *firstFetchAfterKill(unit) - killedAt)
                                                           .count()));
        spin([&] { return unreadEverywhere(2); }, 120s, "the second alerts at every desk");
        // Two more intervals after everything has arrived, so that a repeat sent late by the
        // watchers that took over is still counted.
        pause(std::chrono::seconds(2 * kIntervalSeconds));
        f.alertsExpectedPerDesk = int(2 * alerted.size());
        for (auto &desk : desks) {
            // An alert that does not arrive at all ends the run in the wait above. What is added
            // up here is a desk holding fewer than two unread alerts per unit after the two
            // further cycles.
            for (const int unit : alerted)
                f.alertsLost += int(std::max<qsizetype>(0, 2 - desk->unreadCount(configs[unit].id())));
            // No other alerts were raised in this room, so a desk should have taken 2 x 20 = 40.
            // One that took 43 adds 3.
            f.alertsTakenTwice +=
                int(std::max<qint64>(0, desk->follower->alertsTaken() - f.alertsExpectedPerDesk));
        }
        for (auto it = alertMessages.cbegin(); it != alertMessages.cend(); ++it) {
            // An entry exists once its alert has been seen, so its count is at least 1 and the
            // rest are repeats: an alert carried three times adds 2.
            f.alertsPublishedAgain += it.value() - 1;
            // The space belongs to the test: it matches the alert id as a whole, where a bare "2"
            // would also match an id such as 12.
            if (it.key().endsWith(QLatin1String(" 2"))) f.againOfSecond += it.value() - 1;
        }
        state.counters["polls_per_unit_per_cycle"] = f.pollsPerUnitPerCycle;
        state.counters["worst_repoll_after_kill_ms"] = f.worstRepollAfterKillMs;

        // Starts at 1, as w-0 was killed and waited for above.
        for (std::size_t w = 1; w < watchers.size(); ++w) {
            watchers[w]->terminate();
            watchers[w]->waitForFinished(10'000);
        }
        desks.clear();
        for (auto &unit : units) unit->stop();
    }
}
// A room that does not settle ends the run with a reason, and with the broker, the watchers and
// the units stopped by their destructors rather than left running.
template <void (*run)(benchmark::State &)> void guarded(benchmark::State &state) {
    try {
        run(state);
    } catch (const std::exception &e) {
        // The error is recorded on this benchmark alone. The other one still runs, and main still
        // prints the figures filled in before the failure.
        state.SkipWithError(e.what());
    }
}
void BM_SharedRoom(benchmark::State &state) {
    guarded<runSharedRoom>(state);
}
// One iteration, because a run takes minutes and its figures go into globals that are added to and
// not reset. Left to itself, the library would choose the number of iterations.
BENCHMARK(BM_SharedRoom)->Iterations(1)->Unit(benchmark::kSecond);
void BM_Room(benchmark::State &state) {
    guarded<runRoom>(state);
}
BENCHMARK(BM_Room)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv) {
    // Must exist before the benchmarks run, since spin() and the desks' signals need Qt's event
    // handling.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures &f = g_figures;
    std::printf("\n");
    std::printf("status polls per unit per cycle, 1 watcher and %d desks (each desk polling: %d): ratio %.3f "
                "(goal <= 1)\n",
                kDesks, kDesks, f.pollsPerUnitPerCycle);
    std::printf("one watcher cycle over %d units: %.1f ms (no goal)\n", kUnits, f.cycleMs);
    // An alert added just after its unit was polled waits a whole interval and then for its turn
    // in the cycle, with one second allowed for delivery. For a cycle of 800 ms the goal is 10,000
    // + 800 + 1,000 = 11,800 ms.
    std::printf("new alert to the notification at all %d desks, worst of %d: %.1f ms (goal <= %.0f ms)\n",
                kDesks, kAlertedUnits, f.worstAlertToAllDesksMs,
                kIntervalSeconds * 1000.0 + f.cycleMs + 1000.0);
    std::printf("watcher's fetch of a new alert to the notification at all %d desks, worst: %.1f ms "
                "(goal <= %.0f ms)\n",
                kDesks, f.worstFetchToAllDesksMs, f.cycleMs + 1000.0);
    std::printf("alerts of %d units read at one desk, gone from the other %d: %.1f ms (goal <= 1000 ms)\n",
                kAlertedUnits, kDesks - 1, f.readAtOneToAllOthersMs);
    std::printf("watcher CPU per cycle at %d units: %.1f ms (no goal); %.1f %% of one core\n", kUnits,
                f.watcherCpuMsPerCycle, f.watcherCpuPercent);
    std::printf("watcher resident size at %d units: %.1f MiB, peak %.1f MiB\n", kUnits,
                f.watcherRssKiB / 1024.0, f.watcherPeakKiB / 1024.0);
    const SharedFigures &g = g_shared;
    // Skips the block when the shared room was filtered out or failed before its quiet cycles were
    // measured.
    if (g.units > 0) {
        std::printf("\nshared room: %d units over %d watchers, %d desks\n", g.units, kWatchers, kDesks);
        std::printf("alert fetches per unit per cycle: %.3f on average, %.3f at most (goal 1.00)\n",
                    g.pollsPerUnitPerCycle, g.mostPollsOfOneUnitPerCycle);
        std::printf("broker messages per quiet cycle: %.1f (goal: what the presences need, 0)\n",
                    g.quietMessagesPerCycle);
        std::printf(
            "one watcher killed: its units polled again within %.1f s (goal <= %d s: keep-alive x 1.5 + a "
            "cycle)\n",
            g.worstRepollAfterKillMs / 1000.0, kKeepAliveSeconds * 3 / 2 + kIntervalSeconds);
        std::printf(
            "alerts lost: %d, taken twice: %d (of %d per desk, at %d desks); published again by the heir: "
            "%d (%d of the alerts added just before the kill)\n",
            g.alertsLost, g.alertsTakenTwice, g.alertsExpectedPerDesk, kDesks, g.alertsPublishedAgain,
            g.againOfSecond);
        // The last column divides by the whole room's units and not by the watcher's own share: 50
        // MiB in a room of 5,000 units prints as 10 MiB per 1,000.
        for (std::size_t w = 0; w < g.cpuMsPerCycle.size(); ++w)
            std::printf(
                "watcher w-%zu: CPU %.1f ms per cycle, resident %.1f MiB (%.2f MiB per 1,000 units of the "
                "room)\n",
                w, g.cpuMsPerCycle[w], g.rssKiB[w] / 1024.0, g.rssKiB[w] / 1024.0 / (g.units / 1000.0));
    }
    return 0;
}
