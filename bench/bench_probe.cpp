// Sequential status probes against a simulated unit, over HTTP and HTTPS, next to the same number
// of curl requests with a new connection each, measured in the same run. Both resume the unit's
// TLS session from one request to the next; HTTPS is also set next to curl with session reuse
// switched off, the cost of a full handshake every time. The units are nubrela-unit-sim programs,
// on loopback by default or behind scripts/lib/delayed-link's delayed link.
#include "app/service/unit_web_service.h"

#include "bench/unit_programs.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
// Both sides make the same number of requests: 10 iterations of 50.
constexpr int kRequestsPerIteration = 50;

// Time and request count of one side of the comparison, summed over a run's iterations so that the
// printed figure is a mean: 0.5 s over 500 requests gives 1000 us each. With no requests the mean
// is 0 instead of a division by zero.
struct Totals {
    double seconds = 0;
    long requests = 0;
    double perRequestMicros() const { return requests ? seconds * 1e6 / double(requests) : 0; }
};
std::map<std::pair<bool, bool>, Totals> g_totals; // (https, curl) -> totals of the last run
Totals g_curlFullHandshakes;                      // https, curl --no-sessionid

// Index 0 holds the HTTP unit, index 1 the HTTPS one. main fills both before the benchmarks run,
// because unitPort dereferences them unchecked.
std::unique_ptr<nubrela::bench::UnitPrograms> g_units[2];

int unitPort(bool https) {
    return g_units[https ? 1 : 0]->ports().front();
}

nubrela::Configuration configFor(bool https) {
    nubrela::Configuration::Fields fields;
    fields.name = QStringLiteral("Bench");
    fields.url = nubrela::bench::unitHost();
    fields.port = unitPort(https);
    fields.username = QStringLiteral("admin");
    fields.password = QStringLiteral("admin");
    fields.useHttps = https;
    return nubrela::Configuration(fields);
}

// SetItemsProcessed replaces the earlier value, so the new requests are added to what the state
// already holds.
void record(benchmark::State &state, bool https, bool curl, double seconds, long requests) {
    Totals &totals = g_totals[{https, curl}];
    totals.seconds += seconds;
    totals.requests += requests;
    state.SetItemsProcessed(state.items_processed() + requests);
}

// Probes run strictly one after another: waitFor returns only when the probe is done. The clock is
// read around the whole batch, not around each probe.
void BM_Probe(benchmark::State &state) {
    const bool https = state.range(0) != 0;
    const nubrela::Configuration config = configFor(https);
    // Start from zero, or a repeated run would add to the totals of the one before.
    g_totals[{https, false}] = {};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kRequestsPerIteration; ++i) {
            const auto status = QCoro::waitFor(nubrela::probeConfigOnce(config));
            if (status != nubrela::ConfigMonitorStatus::ok)
                state.SkipWithError("the probe did not reach the unit");
        }
        record(state, https, false, std::chrono::duration<double>(Clock::now() - start).count(),
               kRequestsPerIteration);
    }
}

// One curl process fetches the same URL 50 times in sequence, so the cost of starting the process
// is inside the measured time, spread over those requests.
void BM_Curl(benchmark::State &state) {
    const bool https = state.range(0) != 0;
    const bool fullHandshakes = state.range(1) != 0;
    const QString url =
        QStringLiteral("%1://%2:%3/?username=admin&password=admin&nbr=status&format=json")
            .arg(https ? QStringLiteral("https") : QStringLiteral("http"), nubrela::bench::unitHost())
            .arg(unitPort(https));
    // The header makes each URL open a new connection although a single process asks for them all;
    // the process can still resume its TLS session between them.
    QStringList args{QStringLiteral("-s"), QStringLiteral("-k"), QStringLiteral("-H"),
                     QStringLiteral("Connection: close")};
    if (fullHandshakes) args << QStringLiteral("--no-sessionid");
    // Each -o applies to one URL only, so it is repeated for every request.
    for (int i = 0; i < kRequestsPerIteration; ++i)
        args << QStringLiteral("-o") << QStringLiteral("/dev/null") << url;
    // Full-handshake runs have their own totals, as the key (https, curl) could not tell them from
    // the runs that resume sessions.
    Totals &totals = fullHandshakes ? g_curlFullHandshakes : g_totals[{https, true}];
    totals = {};
    for (auto _ : state) {
        const auto start = Clock::now();
        QProcess curl;
        curl.start(QStringLiteral("curl"), args);
        if (!curl.waitForFinished(60'000) || curl.exitCode() != 0) state.SkipWithError("curl failed");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        totals.seconds += seconds;
        totals.requests += kRequestsPerIteration;
        state.SetItemsProcessed(state.items_processed() + kRequestsPerIteration);
    }
}

// A fixed iteration count keeps the library from choosing one by elapsed time, which would give
// the two sides different numbers of requests.
BENCHMARK(BM_Probe)->ArgName("https")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Curl)
    ->ArgNames({"https", "no_sessionid"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char **argv) {
    // Must exist before the probes and curl processes, which rely on Qt's event handling.
    QCoreApplication app(argc, argv);
    for (const bool https : {false, true})
        g_units[https ? 1 : 0] = std::make_unique<nubrela::bench::UnitPrograms>(1, https);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nper request, sequential, new connection each (goal: ours <= 1.5 x curl)\n");
    for (const bool https : {false, true}) {
        const Totals ours = g_totals[{https, false}], curl = g_totals[{https, true}];
        // Looking up a run that was filtered out on the command line inserts empty totals;
        // skipping those avoids dividing by zero below.
        if (!ours.requests || !curl.requests) continue;
        std::printf("%-5s  ours %8.1f us (%7.0f probes/s)   curl %8.1f us (%7.0f requests/s)   ratio %.2f\n",
                    https ? "https" : "http", ours.perRequestMicros(), 1e6 / ours.perRequestMicros(),
                    curl.perRequestMicros(), 1e6 / curl.perRequestMicros(),
                    ours.perRequestMicros() / curl.perRequestMicros());
    }
    const Totals ours = g_totals[{true, false}];
    if (ours.requests && g_curlFullHandshakes.requests)
        std::printf("https  ours %8.1f us next to curl without session reuse %8.1f us   ratio %.2f\n",
                    ours.perRequestMicros(), g_curlFullHandshakes.perRequestMicros(),
                    ours.perRequestMicros() / g_curlFullHandshakes.perRequestMicros());
    // Released here, while the application object still exists; as globals they would otherwise
    // outlive it.
    for (auto &unit : g_units) unit.reset();
    return 0;
}
