// What one monitoring cycle costs the interface thread when one system has one new alert and
// every system keeps 10,000 unread alerts: the longest time the event loop could not run (a frame
// is 16 ms), with the alert data in the database and, in the same run, in the INI file as before.
// Also the one-time move of those lists out of the INI file, the first cycle, which reads them
// all, and a cycle whose commit is retried after another program held the database past the
// wait. A sub-benchmark that fails prints no figure, and the program then ends with 1.
// And what the tracking holds in memory for 10,000 unread alerts taken from one answer, beside
// the size of their text.
#include "app/models/json_text.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_signature.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/local_preferences_store.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/configuration_provider.h"
#include "app/service/answer_json.h"
#include "bench/gui_thread_watch.h"

#include "unit_simulator.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>

#include <map>
#include <memory>

namespace {

using namespace nubrela;
using bench::StallWatch;
using bench::threadCpuMs;
using Clock = std::chrono::steady_clock;

constexpr int kUnreadPerSystem = 10'000;
// Short, so that a cycle under another program's lock gives up its commit in good time.
constexpr int kBusyTimeoutMs = 50;

Json alertNumbered(int n) {
    return Json{{"id", n},
                {"logType", "A"},
                {"device", "Sensore " + std::to_string(n)},
                {"interface", "Zona 1"},
                {"state", "ALLARME"},
                {"time", "2024-05-01 10:00:00"}};
}

// System 0 on a unit of its own, where the new alerts come; the others share a quiet one.
struct Rig {
    Rig(bool database, int systemCount) {
        busy.start(0);
        quiet.start(0);
        for (int a = 1; a <= 10; ++a) {
            busy.addAlert(alertNumbered(a));
            quiet.addAlert(alertNumbered(a));
        }
        for (int i = 0; i < systemCount; ++i) {
            Configuration::Fields fields;
            fields.id = QStringLiteral("system-%1").arg(i);
            fields.name = QStringLiteral("System %1").arg(i);
            fields.url = QStringLiteral("127.0.0.1");
            fields.port = i == 0 ? busy.port() : quiet.port();
            fields.username = QStringLiteral("admin");
            fields.password = QStringLiteral("admin");
            fields.enableAlertNotifications = true;
            configs.append(Configuration(fields));
        }
        seed();
        const auto opening = Clock::now();
        if (database)
            preferences = std::make_unique<LocalPreferencesStore>(iniPath(), kBusyTimeoutMs);
        else
            preferences = std::make_unique<SettingsPreferencesStore>(iniPath());
        openingSeconds = std::chrono::duration<double>(Clock::now() - opening).count();
        notifications = std::make_unique<AlertNotifications>(service, badge, QStringLiteral("en"));
        tracking = std::make_unique<AlertTracking>(*preferences, *notifications);
        provider = std::make_unique<ConfigurationProvider>(secureStore, *preferences);
        QCoro::waitFor(provider->loadConfigurations());
        for (const Configuration &config : configs) provider->addConfiguration(config);
        monitor = std::make_unique<StatusMonitor>(*provider, *preferences, *tracking, *notifications, beep);
        // What the set-up left queued (the saves of the list built above, one system at a time) is
        // no part of the first cycle.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The set-up starts the first cycle, which reads every list once.
        StallWatch watch;
        watch.start();
        QCoro::waitFor(monitor->loadMonitoringPrefAndSetup());
        monitor->stopPolling();
        while (monitor->isPolling()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        firstCycleStallMs = watch.stop();
    }
    ~Rig() {
        busy.stop();
        quiet.stop();
    }

    QString iniPath() const { return dir.filePath(QStringLiteral("Nubrela.ini")); }
    QString databasePath() const { return LocalPreferencesStore::databasePathFor(iniPath()); }

    // As an older release left them: every list in the INI file, each system already polled once.
    void seed() {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue(QString(store_keys::homeMonitoringEnabled), true);
        const AlertSignatureSet signatures = alertSignatureSet(busy.alerts());
        Json set = Json::array();
        for (const QString &s : signatures) set.push_back(s.toStdString());
        const QString setText = compactJson(set);
        for (const Configuration &config : configs) {
            settings.setValue(store_keys::alertStateKey(config.id()), setText);
            Json unread = Json::array();
            for (int i = 0; i < kUnreadPerSystem; ++i)
                unread.push_back(
                    unreadEntryFor(config.id(), config.name(), alertNumbered(i % 10 + 1)).toJson());
            settings.setValue(store_keys::unreadAlertsKey(config.id()), compactJson(unread));
        }
        settings.sync();
    }

    struct CycleCost {
        double stallMs = 0, cpuMs = 0, wallMs = 0;
    };
    CycleCost cycle() {
        StallWatch watch;
        watch.start();
        const double cpu = threadCpuMs();
        const auto start = Clock::now();
        QCoro::waitFor(monitor->pollAllOnce());
        CycleCost cost;
        cost.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        cost.cpuMs = threadCpuMs() - cpu;
        cost.stallMs = watch.stop();
        return cost;
    }

    QTemporaryDir dir;
    sim::UnitSimulator busy, quiet;
    ConfigurationList configs;
    FakeSecureStore secureStore;
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertBeep beep{nullptr};
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<AlertNotifications> notifications;
    std::unique_ptr<AlertTracking> tracking;
    std::unique_ptr<ConfigurationProvider> provider;
    std::unique_ptr<StatusMonitor> monitor;
    double openingSeconds = 0;
    double firstCycleStallMs = 0;
};

struct Figures {
    double stallMs = 0, cpuMs = 0, wallMs = 0, firstCycleStallMs = 0, openingMs = 0;
};
std::map<std::pair<bool, int>, Figures> g_figures; // (database, systems), of the runs that passed
std::map<int, double> g_retriedStallMs;            // systems -> longest hold, of the runs that passed
bool g_anyFailed = false;

// Another program's hold on the database, as `BEGIN EXCLUSIVE` in a connection of its own.
class ForeignLock {
public:
    explicit ForeignLock(const QString &path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        m_held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~ForeignLock() {
        {
            QSqlDatabase db = QSqlDatabase::database(kName, false);
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }
    bool held() const { return m_held; }

private:
    static constexpr QLatin1StringView kName{"bench-foreign-lock"};
    bool m_held = false;
};

void BM_CycleWithOneNewAlert(benchmark::State &state) {
    const bool database = state.range(0) != 0;
    const int systems = int(state.range(1));
    Rig rig(database, systems);
    Figures figures;
    figures.openingMs = rig.openingSeconds * 1e3;
    figures.firstCycleStallMs = rig.firstCycleStallMs;
    int next = 100;
    for (auto _ : state) {
        rig.busy.addAlert(alertNumbered(++next));
        const Rig::CycleCost cost = rig.cycle();
        figures.stallMs = std::max(figures.stallMs, cost.stallMs);
        figures.cpuMs += cost.cpuMs;
        figures.wallMs += cost.wallMs;
    }
    figures.cpuMs /= double(state.iterations());
    figures.wallMs /= double(state.iterations());
    const int unread = rig.monitor->unreadAlertsCount(rig.configs.front().id());
    if (unread != kUnreadPerSystem + int(state.iterations())) {
        const std::string why = "the new alerts did not reach the unread list: " + std::to_string(unread) +
                                " unread, " + std::to_string(kUnreadPerSystem + int(state.iterations())) +
                                " wanted";
        state.SkipWithError(why.c_str());
        g_anyFailed = true;
        return;
    }
    state.counters["longest_stall_ms"] = figures.stallMs;
    state.counters["interface_cpu_ms"] = figures.cpuMs;
    state.counters["cycle_wall_ms"] = figures.wallMs;
    state.counters["first_cycle_stall_ms"] = figures.firstCycleStallMs;
    state.counters["opening_ms"] = figures.openingMs;
    g_figures[{database, systems}] = figures;
}

// Each round: a cycle while another program holds the database past the wait (its commit is
// kept), then one after the lock has gone (the kept commit goes in with the new alert). The
// figure is the longest hold of either.
void BM_CycleWhoseCommitIsRetried(benchmark::State &state) {
    const int systems = int(state.range(0));
    Rig rig(true, systems);
    double longest = 0;
    int next = 1000;
    for (auto _ : state) {
        {
            ForeignLock lock(rig.databasePath());
            if (!lock.held()) {
                state.SkipWithError("the database could not be locked");
                g_anyFailed = true;
                return;
            }
            rig.busy.addAlert(alertNumbered(++next));
            longest = std::max(longest, rig.cycle().stallMs);
            if (rig.tracking->storeFailure() != StoreFailure::lockedByAnotherProgram) {
                state.SkipWithError("the commit under the lock was not refused as locked");
                g_anyFailed = true;
                return;
            }
        }
        rig.busy.addAlert(alertNumbered(++next));
        longest = std::max(longest, rig.cycle().stallMs);
        if (rig.tracking->storeFailure() != StoreFailure::none) {
            state.SkipWithError("the kept commit did not land once the lock had gone");
            g_anyFailed = true;
            return;
        }
    }
    if (rig.monitor->unreadAlertsCount(rig.configs.front().id()) !=
        kUnreadPerSystem + 2 * int(state.iterations())) {
        state.SkipWithError("the new alerts did not reach the unread list");
        g_anyFailed = true;
        return;
    }
    state.counters["longest_stall_ms"] = longest;
    g_retriedStallMs[systems] = longest;
}

// A store on disk keeps nothing of a commit in the process: only the size of the unread text is
// noted, to set the memory held beside it.
class DiscardingPreferencesStore final : public PreferencesStore {
public:
    std::optional<bool> readBool(const QString &) const override { return std::nullopt; }
    std::optional<QString> readText(const QString &) const override { return std::nullopt; }
    QCoro::Task<bool> writeBool(QString, bool) override { co_return true; }
    QCoro::Task<bool> writeText(QString, QString) override { co_return true; }
    QCoro::Task<bool> remove(QString) override { co_return true; }
    QCoro::Task<StoreWriteResult> commit(StoreBatch batch) override {
        for (const StoreBatch::KeyChange &change : std::as_const(batch.keys))
            if (change.key.startsWith(store_keys::unreadAlertsKey(QString())) && change.value)
                unreadTextBytes = change.value->toUtf8().size();
        co_return StoreWriteResult{};
    }
    qsizetype unreadTextBytes = 0;
};

std::size_t heapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::string answerOfAlerts(int count) {
    std::string text = R"({"count":)" + std::to_string(count) + R"(,"alerts":[)";
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += alertNumbered(i).dump();
    }
    return text + "]}";
}

struct HeldFigure {
    double bytesPerAlert = 0, textBytesPerAlert = 0;
};
std::optional<HeldFigure> g_held;

void BM_TenThousandUnreadHeld(benchmark::State &state) {
    const std::string answer = answerOfAlerts(kUnreadPerSystem);
    Configuration::Fields fields;
    fields.id = QStringLiteral("5b0d3a9e-27c4-4f5e-9a51-0c8e7d2f6a13");
    fields.name = QStringLiteral("Magazzino nord");
    const Configuration config(fields);
    DiscardingPreferencesStore store;
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertNotifications notifications(service, badge, QStringLiteral("en"));
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        {
            AlertTracking tracking(store, notifications);
            {
                std::optional<AnswerJson> read = readAnswerJson(
                    QByteArrayView(answer.data(), qsizetype(answer.size())), JsonLimits::received(), true);
                if (!read || read->alerts.size() != std::size_t(kUnreadPerSystem)) {
                    state.SkipWithError("the answer did not give its alerts");
                    g_anyFailed = true;
                    return;
                }
                QCoro::waitFor(tracking.appendUnreadAlerts(config, std::move(read->alerts)));
            }
            const std::size_t held = heapInUse() - before;
            if (tracking.unreadAlertsNow(config.id()).size() != kUnreadPerSystem ||
                store.unreadTextBytes == 0) {
                state.SkipWithError("the alerts did not reach the unread list");
                g_anyFailed = true;
                return;
            }
            g_held =
                HeldFigure{double(held) / kUnreadPerSystem, double(store.unreadTextBytes) / kUnreadPerSystem};
        }
    }
    state.counters["bytes_per_alert"] = g_held->bytesPerAlert;
    state.counters["text_bytes_per_alert"] = g_held->textBytesPerAlert;
}

// The first round also pays for what the process sets up once (worker pools, caches): the figure
// is the last round's.
BENCHMARK(BM_TenThousandUnreadHeld)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CycleWhoseCommitIsRetried)
    ->ArgNames({"systems"})
    ->Arg(100)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CycleWithOneNewAlert)
    ->ArgNames({"database", "systems"})
    ->Args({1, 10})
    ->Args({1, 100})
    ->Args({0, 10})
    ->Args({0, 100})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\none new alert on one system, 10,000 unread alerts on every system:\n");
    for (const auto &[key, f] : g_figures) {
        const auto &[database, systems] = key;
        std::printf("%-8s %3d systems: interface blocked at most %7.1f ms, its CPU %7.1f ms, cycle %7.1f ms; "
                    "first cycle blocked %7.1f ms; opening %7.1f ms\n",
                    database ? "database" : "INI", systems, f.stallMs, f.cpuMs, f.wallMs, f.firstCycleStallMs,
                    f.openingMs);
    }
    const auto found = [](bool database, int systems) {
        const auto it = g_figures.find({database, systems});
        return it == g_figures.end() ? nullptr : &it->second;
    };
    if (const Figures *db = found(true, 100)) {
        std::printf("alert cycle, 100 systems, database: interface blocked %.1f ms (goal <= 16 ms)\n",
                    db->stallMs);
        std::printf(
            "alert cycle, 100 systems, database, first cycle: interface blocked %.1f ms (goal <= 16 ms)\n",
            db->firstCycleStallMs);
        if (const Figures *ini = found(false, 100))
            std::printf("alert cycle, 100 systems, INI file as before: interface blocked %.1f ms (no goal)\n",
                        ini->stallMs);
        if (const Figures *few = found(true, 10); few && few->cpuMs > 0)
            std::printf(
                "alert cycle, database, interface CPU at 100 systems over at 10: ratio %.2f (no goal)\n",
                db->cpuMs / few->cpuMs);
    }
    if (const auto retried = g_retriedStallMs.find(100); retried != g_retriedStallMs.end())
        std::printf("alert cycle, 100 systems, database, commit retried: interface blocked %.1f ms "
                    "(goal <= 16 ms)\n",
                    retried->second);
    if (g_held)
        std::printf("10,000 unread alerts held in memory: %.1f KiB, %.0f bytes per alert for %.0f bytes of "
                    "text: ratio %.2f (no goal)\n",
                    g_held->bytesPerAlert * kUnreadPerSystem / 1024, g_held->bytesPerAlert,
                    g_held->textBytesPerAlert, g_held->bytesPerAlert / g_held->textBytesPerAlert);
    if (g_anyFailed) std::printf("a sub-benchmark failed: its figures are left out\n");
    return g_anyFailed ? 1 : 0;
}
