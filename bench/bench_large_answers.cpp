// The largest answers the reading limits let through, probed and fetched from a simulated unit on
// loopback with the product's time limits: each must end with its real result, well inside 3 s
// (probe) and 5 s (alert fetch). Prints the slowest run of each shape, and how much one such answer
// adds to the resident size at its peak (the simulated unit, in this process too, holds its copy of
// the body before the peak is reset, but its sending buffers count against us).
#include "app/models/json_limits.h"
#include "app/service/http_response_parser.h"
#include "app/service/unit_web_service.h"

#include "unit_simulator.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <malloc.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace nubrela;

// A JSON string that brings text of length `used` up to `size` bytes.
std::string padding(std::size_t size, std::size_t used) {
    return '"' + std::string(size > used + 2 ? size - used - 2 : 0, 'x') + '"';
}

std::string members(std::size_t count, std::size_t valueLength) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += "\"m" + std::to_string(i) + "\":\"" + std::string(valueLength, 'v') + '"';
    }
    return text;
}

// Status answers of the full body size: one object as wide as allowed with long values; as many
// objects of the full width as fit; one long string.
std::string wideStatus() {
    const std::size_t limit = JsonLimits::received().maxMembers - 1;
    const std::size_t valueLength = std::size_t(kMaxAnswerBodyBytes) / limit - 12;
    return R"({"response":{"status":"1",)" + members(limit, valueLength) + "}}";
}
std::string manyWideObjectsStatus() {
    const std::string object = "{" + members(JsonLimits::received().maxMembers, 0) + "}";
    std::string text = R"({"response":{"status":"1","x":[)";
    while (text.size() + object.size() + 4 < std::size_t(kMaxAnswerBodyBytes))
        text += (text.back() == '[' ? "" : ",") + object;
    return text + "]}}";
}
std::string longStringStatus() {
    const std::string head = R"({"response":{"status":"1","x":)";
    return head + padding(std::size_t(kMaxAnswerBodyBytes), head.size() + 2) + "}}";
}

// Alert answers: as many small alerts as an array may hold (this also fills the body), and a long
// list of alerts of a real size.
std::string alertList(std::size_t count, std::size_t deviceLength) {
    std::string text = R"({"count":)" + std::to_string(count) + R"(,"alerts":[)";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += R"({"id":")" + std::to_string(i) + R"(","device":")" + std::string(deviceLength, 'd') +
                R"(","state":"on"})";
    }
    return text + "]}";
}

struct Shape {
    const char *name;
    bool alerts;
    std::string body;
    qint64 alertCount = 0;
};

std::vector<Shape> &shapes() {
    static std::vector<Shape> all;
    return all;
}

long statusKiB(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Resident now, with the peak mark set back to it.
long residentWithPeakReset() {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    return statusKiB("VmRSS:");
}

std::unique_ptr<sim::UnitSimulator> g_units[2];
std::map<std::pair<int, bool>, double> g_peakAddedMiB; // (shape, https) -> most added by one answer
std::map<int, bool> g_shapeFailed;                     // a failed run gives its shape no figure
std::map<std::pair<int, bool>, double> g_slowest;      // (shape, https) -> slowest run in ms

Configuration configFor(bool https) {
    Configuration::Fields fields;
    fields.name = QStringLiteral("Bench");
    fields.url = QStringLiteral("127.0.0.1");
    fields.port = g_units[https]->port();
    fields.username = QStringLiteral("admin");
    fields.password = QStringLiteral("admin");
    fields.useHttps = https;
    return Configuration(fields);
}

void BM_LargestAnswer(benchmark::State &state) {
    const Shape &shape = shapes().at(std::size_t(state.range(0)));
    const bool https = state.range(1) != 0;
    sim::UnitSimulator &unit = *g_units[https];
    sim::Fault answer;
    answer.statusCode = 200;
    answer.body = shape.body;
    unit.setFault(shape.alerts ? sim::RequestKind::alerts : sim::RequestKind::status, answer);
    const Configuration config = configFor(https);
    state.SetLabel(shape.name);
    double &slowest = g_slowest[{int(state.range(0)), https}];
    double &peakAdded = g_peakAddedMiB[{int(state.range(0)), https}];
    for (auto _ : state) {
        const long before = residentWithPeakReset();
        const auto start = Clock::now();
        if (shape.alerts) {
            const AlertPollResult fetched = QCoro::waitFor(fetchRecentAlerts(config, Durations::product()));
            if (qint64(fetched.alerts.size()) != shape.alertCount) {
                g_shapeFailed[int(state.range(0))] = true;
                state.SkipWithError("the alerts did not arrive");
            }
        } else if (QCoro::waitFor(probeConfigOnce(config, Durations::product())) != ConfigMonitorStatus::ok) {
            g_shapeFailed[int(state.range(0))] = true;
            state.SkipWithError("the probe did not read the unit as ok");
        }
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        peakAdded = std::max(peakAdded, double(statusKiB("VmHWM:") - before) / 1024);
    }
    state.counters["body_bytes"] = double(shape.body.size());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const std::size_t mostAlerts = JsonLimits::received().maxElements;
    shapes() = {
        {"status: one object of the full width", false, wideStatus()},
        {"status: objects of the full width", false, manyWideObjectsStatus()},
        {"status: one long string", false, longStringStatus()},
        {"alerts: as many as an array holds", true, alertList(mostAlerts, 0), qint64(mostAlerts)},
        {"alerts: 20000 of 150 bytes", true, alertList(20'000, 110), 20'000},
    };
    for (const auto &shape : shapes())
        if (shape.body.size() > std::size_t(kMaxAnswerBodyBytes)) {
            std::fprintf(stderr, "%s: %zu bytes, over the body limit\n", shape.name, shape.body.size());
            return 1;
        }
    for (const bool https : {false, true}) {
        sim::UnitOptions options;
        options.https = https;
        g_units[https] = std::make_unique<sim::UnitSimulator>(options);
        g_units[https]->start(0);
    }
    for (int i = 0; i < int(shapes().size()); ++i)
        for (const int https : {0, 1})
            benchmark::RegisterBenchmark("BM_LargestAnswer", BM_LargestAnswer)
                ->Args({i, https})
                ->ArgNames({"shape", "https"})
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (int i = 0; i < int(shapes().size()); ++i) {
        if (g_shapeFailed[i]) continue;
        const double size = double(shapes()[std::size_t(i)].body.size()) / 1048576;
        const double http = g_peakAddedMiB[{i, false}] / size;
        const double https = g_peakAddedMiB[{i, true}] / size;
        std::printf("%s, peak resident size added by one answer over its size: ratio %.2f (goal <= 3), "
                    "http %.2f, https %.2f\n",
                    shapes()[std::size_t(i)].name, std::max(http, https), http, https);
    }
    std::printf("\nslowest of 5, product time limits (probe 3000 ms, alert fetch 5000 ms)\n");
    for (int i = 0; i < int(shapes().size()); ++i)
        std::printf("%-40s %8zu bytes   http %7.1f ms   https %7.1f ms\n", shapes()[std::size_t(i)].name,
                    shapes()[std::size_t(i)].body.size(), g_slowest[{i, false}], g_slowest[{i, true}]);
    for (auto &unit : g_units) unit->stop();
    for (const auto &[shape, failed] : g_shapeFailed)
        if (failed) return 1;
    return 0;
}
