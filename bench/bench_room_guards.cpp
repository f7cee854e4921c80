// What one hostile read report costs the room: a desk account's mark-read of 100,000 signatures
// (5.4 MB, within the reading limits) of alerts that do not exist, beside two genuine ones, taken
// as the watcher takes it (read, kept to the unit's unread alerts, merged into the read set) and
// as a desk takes it (the same, against its own unread list). The goal is the room's: no desk or
// watcher held up for more than 50 ms.
#include "app/controlroom/room_messages.h"
#include "app/controlroom/room_sets.h"
#include "app/models/json_text.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace nubrela;

constexpr int kSignatures = 100'000;
double g_worstMs = 0;

QByteArray hostileReport(const AlertSignatureSet &genuine) {
    AlertSignatureSet signatures;
    signatures.reserve(kSignatures);
    for (int i = 0; signatures.size() < kSignatures - genuine.size(); ++i)
        signatures.append(
            QStringLiteral("9|x|Forged device|interface|ALLARME|2026-01-02T03:04:05.%1").arg(i));
    signatures.append(genuine);
    return room_messages::encode(
        room_messages::ReadSignatures{QStringLiteral("unit-1"), signatures, QStringLiteral("desk")});
}

void BM_HostileMarkRead(benchmark::State &state) {
    AlertSignatureSet unread;
    for (int i = 0; i < 200; ++i) unread.append(QStringLiteral("%1||Sensore %1||ALLARME|").arg(i));
    const QSet<QString> unreadIndex(unread.cbegin(), unread.cend());
    const AlertSignatureSet genuine{unread[3], unread[7]};
    const QByteArray body = hostileReport(genuine);
    AlertSignatureSet readSet;
    for (int i = 0; i < room_sets::kept; ++i) readSet.append(QStringLiteral("old read %1").arg(i));
    for (auto _ : state) {
        const std::optional<room_messages::ReadSignatures> report = room_messages::decodeRead(body);
        if (!report) {
            state.SkipWithError("the report did not read");
            return;
        }
        const AlertSignatureSet taken = room_sets::among(report->signatures, unreadIndex);
        AlertSignatureSet merged = readSet;
        room_sets::merge(merged, taken);
        benchmark::DoNotOptimize(merged);
        if (taken != genuine) {
            state.SkipWithError("the report took more than the genuine reads");
            return;
        }
    }
    state.counters["body_mb"] = double(body.size()) / 1e6;
}
BENCHMARK(BM_HostileMarkRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Its parts: the JSON text read within the limits, and the signatures kept and merged.
void BM_HostileMarkReadParse(benchmark::State &state) {
    const QByteArray body = hostileReport({});
    for (auto _ : state) benchmark::DoNotOptimize(parseJson(body, JsonLimits::received()));
}
BENCHMARK(BM_HostileMarkReadParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_HostileMarkReadKept(benchmark::State &state) {
    const std::optional<room_messages::ReadSignatures> report = room_messages::decodeRead(hostileReport({}));
    const QSet<QString> unread{QStringLiteral("a"), QStringLiteral("b")};
    for (auto _ : state)
        benchmark::DoNotOptimize(room_sets::among(room_sets::distinct(report->signatures), unread));
}
BENCHMARK(BM_HostileMarkReadKept)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    class Reporter : public benchmark::ConsoleReporter {
    public:
        void ReportRuns(const std::vector<Run> &runs) override {
            for (const Run &run : runs)
                if (!run.error_occurred && run.benchmark_name().starts_with("BM_HostileMarkRead/"))
                    g_worstMs = std::max(g_worstMs, run.GetAdjustedRealTime());
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf(
        "\nmark-read of %d signatures read, kept to the unread alerts and merged: %.1f ms (goal <= 50 ms)\n",
        kSignatures, g_worstMs);
    return 0;
}
