// The stored list's codec against plain JSON, and round trips through the real stores.
// Run in a private session for the secure store figures:
//   scripts/lib/private-session -- build/bench/bench_store
#include "app/models/configuration.h"
#include "app/models/json_text.h"
#include "app/platform/keychain_secure_store.h"
#include "app/platform/settings_preferences_store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace nubrela;

namespace {

// The list depends only on the index, so separate calls yield equal lists and the benchmarks
// compare the same data. The flags cycle with periods 2, 3 and 5: record 30 has all three on,
// record 1 none. Ports run from 8000 to 8999.
ConfigurationList thousandRecords() {
    ConfigurationList list;
    for (int i = 0; i < 1000; ++i)
        list.append(Configuration({.name = QStringLiteral("Sistema %1").arg(i),
                                   .url = QStringLiteral("unit-%1.example.lan").arg(i),
                                   .port = 8000 + i,
                                   .username = QStringLiteral("operatore"),
                                   .password = QStringLiteral("pw-%1").arg(i),
                                   .enableVisuale = i % 2 == 0,
                                   .visuale = QStringLiteral("%1").arg(i % 7),
                                   .useHttps = i % 3 == 0,
                                   .enableWebServerAuth = i % 5 == 0,
                                   .webServerUsername = QStringLiteral("admin"),
                                   .webServerPassword = QStringLiteral("secret"),
                                   .enableAlertNotifications = true}));
    return list;
}

// One string holding a JSON array, whose entries differ only in id and device: entry 7 has id 7
// and "Sensore 7".
QString tenThousandAlerts() {
    Json alerts = Json::array();
    for (int i = 0; i < 10'000; ++i)
        alerts.push_back(Json{{"id", i},
                              {"device", "Sensore " + std::to_string(i)},
                              {"interface", "Zona 3"},
                              {"state", "Allarme"},
                              {"time", "2024-05-01 12:00:00"},
                              {"logType", "alarm"}});
    return compactJson(alerts);
}

// Our encode (toJson + compact text) and decode (parse + fromJson) of one list.
void ourRoundTrip(const ConfigurationList &list) {
    const QString text = encodeConfigurations(list);
    auto decoded = decodeConfigurations(text);
    // Without this the compiler could drop work whose result nobody reads, and the timing would
    // shrink.
    benchmark::DoNotOptimize(decoded);
}

// A plain parse and dump of the same text, with the same text conversions at both ends.
void plainRoundTrip(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // With these default arguments the parser throws on malformed text, so the caller must pass
    // valid JSON, as the encoder's output is.
    auto json = nlohmann::json::parse(utf8.constBegin(), utf8.constEnd());
    QString again = QString::fromStdString(json.dump());
    benchmark::DoNotOptimize(again);
}

void BM_RecordCodec_1000(benchmark::State &state) {
    // Built before the loop, so that making the records is not timed.
    const ConfigurationList list = thousandRecords();
    for (auto _ : state) ourRoundTrip(list);
}
BENCHMARK(BM_RecordCodec_1000)->Unit(benchmark::kMillisecond);

void BM_PlainJson_1000(benchmark::State &state) {
    // The text comes from the record encoder, so both sides of the comparison handle the same
    // document.
    const QString text = encodeConfigurations(thousandRecords());
    for (auto _ : state) plainRoundTrip(text);
}
BENCHMARK(BM_PlainJson_1000)->Unit(benchmark::kMillisecond);

// Both in the same run, interleaved, so the ratio does not depend on the machine's load.
void BM_RecordCodecOverPlainJson(benchmark::State &state) {
    using Clock = std::chrono::steady_clock;
    const ConfigurationList list = thousandRecords();
    const QString text = encodeConfigurations(list);
    Clock::duration ours{}, plain{};
    for (auto _ : state) {
        // The middle reading ends one trip and starts the other, so each iteration adds one trip
        // of each kind to the sums and nothing between them goes uncounted.
        auto t0 = Clock::now();
        ourRoundTrip(list);
        auto t1 = Clock::now();
        plainRoundTrip(text);
        auto t2 = Clock::now();
        ours += t1 - t0;
        plain += t2 - t1;
    }
    // A ratio of the summed times, not a mean of the ratios per iteration, so one odd iteration
    // weighs less. With 90 ms against 60 ms in total it is 1.5. The casts keep the fraction that
    // integer division would drop.
    const double ratio = double(ours.count()) / double(plain.count());
    state.counters["ratio"] = ratio;
    if (ratio > 2.0) state.SkipWithError("the record codec is more than twice as slow as plain JSON");
}
// The time reported per iteration covers both trips together; the counter holds the comparison.
BENCHMARK(BM_RecordCodecOverPlainJson)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SecureStoreWriteRead_1000(benchmark::State &state) {
    // Only the private session's throw-away keyring, never the user's own.
    if (qEnvironmentVariable("NUBRELA_SESSION_KEYRING") != QLatin1String("1")) {
        // Leaving here, before the store is built, means that nothing is written or removed
        // outside the private session.
        state.SkipWithError("run inside scripts/lib/private-session");
        return;
    }
    KeychainSecureStore store(QStringLiteral("NubrelaBench"));
    const QString text = encodeConfigurations(thousandRecords());
    const QString key = QStringLiteral("configurations");
    for (auto _ : state) {
        // The write must come first: a failed one ends the test at once, without a read. Each wait
        // runs an event loop until the task is done, and the comparison of the texts is timed too.
        if (!QCoro::waitFor(store.write(key, text)).ok || QCoro::waitFor(store.read(key)).text != text) {
            // Leaves the loop but not the function, so the removal below still runs after a
            // failure.
            state.SkipWithError("secure store round trip failed");
            break;
        }
    }
    QCoro::waitFor(store.remove(key));
    state.counters["bytes"] = double(text.toUtf8().size());
}
BENCHMARK(BM_SecureStoreWriteRead_1000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PreferencesWriteRead_10000Alerts(benchmark::State &state) {
    // Declared before the store, so it is destroyed after it: the folder is deleted once the store
    // is gone.
    QTemporaryDir folder;
    SettingsPreferencesStore store(folder.filePath(QStringLiteral("bench.ini")));
    const QString text = tenThousandAlerts();
    const QString key = QStringLiteral("nbr_unread_alerts_bench");
    for (auto _ : state) {
        // The read goes through a second store opened on the same path in every iteration, so its
        // opening is part of the time. A missing value counts as a failure too, since an empty
        // optional never equals the text.
        if (!QCoro::waitFor(store.writeText(key, text)) ||
            SettingsPreferencesStore(folder.filePath(QStringLiteral("bench.ini"))).readText(key) != text) {
            state.SkipWithError("preferences round trip failed");
            break;
        }
    }
    state.counters["bytes"] = double(text.toUtf8().size());
}
BENCHMARK(BM_PreferencesWriteRead_10000Alerts)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv) {
    // Must exist before any benchmark runs and outlive them all, because the waits on the stores'
    // tasks need an application for their event loops.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
