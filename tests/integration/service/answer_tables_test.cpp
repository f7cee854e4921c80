// The classification tables, answered by a real simulated unit over loopback HTTP and HTTPS.
#include "app/service/unit_web_service.h"

#include "app/models/json_limits.h"
#include "app/service/http_response_parser.h"
#include "tests/integration/service/sim_unit.h"
#include "tests/support/hostile_json.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>

namespace nubrela {
namespace {

using testing::SimUnit;
using UnitSetup = std::function<void(sim::UnitSimulator &, Configuration::Fields &)>;

// The content type defaults to JSON, so a case names one only where the type or its charset
// decides how the body is read.
sim::Fault answerWith(std::optional<int> code, std::optional<std::string> body,
                      std::string contentType = "application/json") {
    sim::Fault fault;
    fault.statusCode = code;
    fault.body = std::move(body);
    fault.contentType = std::move(contentType);
    return fault;
}

// Switches on the unit's side alone. Whether the client sends credentials depends on the
// configuration fields, and the cases play the two sides against each other.
void basicAuthOnUnit(sim::UnitSimulator &unit) {
    unit.setBasicAuth(std::pair<std::string, std::string>{"web", "secret"});
}

// The parameter chooses the transport: false for HTTP, true for HTTPS. Every table must give the
// same results over both.
class AnswerTables : public ::testing::TestWithParam<bool> {};

// One answer is read by three operations, each with its own result type, and the table fixes where
// they differ. A server error, for example, is incompatible for the form's validation but
// unreachable for the probe and the console check, while an HTML page with status 200 is unknown
// to the probe alone.
TEST_P(AnswerTables, StatusAnswerForEachStatusOperation) {
    using V = NbrValidationResult;
    using P = ConfigMonitorStatus;
    using C = SystemCheckOutcome;
    // The setup may change the simulated unit, the client's fields or both; the three columns
    // after it are the expected result of each operation.
    struct Case {
        const char *name;
        UnitSetup setup;
        V validation;
        P probe;
        C check;
    };
    // clang-format off
    const Case cases[] = {
        {"enabled", [](auto &, auto &) {}, V::ok, P::ok, C::ok},
        {"not enabled", [](auto &unit, auto &) { unit.setEnabled(false); }, V::notEnabled, P::notEnabled, C::notEnabled},
        {"refused login", [](auto &, auto &f) { f.password = QStringLiteral("wrong"); },
         V::wrongCredentials, P::wrongLogin, C::wrongLogin},
        {"wrong Basic credentials",
         [](auto &unit, auto &f) {
             // Both sides use Basic here but the passwords differ. Only the validation tells this
             // apart from an absent service, and only because the client has Basic switched on:
             // the next case gets the same refusal with it off and expects incompatible.
             basicAuthOnUnit(unit);
             f.enableWebServerAuth = true;
             f.webServerUsername = QStringLiteral("web");
             f.webServerPassword = QStringLiteral("guess");
         },
         V::wrongWebServerCredentials, P::unreachable, C::unreachable},
        {"401 while Basic is off", [](auto &unit, auto &) { basicAuthOnUnit(unit); },
         V::incompatible, P::unreachable, C::unreachable},
        {"right Basic credentials",
         [](auto &unit, auto &f) {
             // The counterpart of the two cases before it: with matching credentials the same
             // protected unit is ok for all three operations.
             basicAuthOnUnit(unit);
             f.enableWebServerAuth = true;
             f.webServerUsername = QStringLiteral("web");
             f.webServerPassword = QStringLiteral("secret");
         },
         V::ok, P::ok, C::ok},
        {"server error", [](auto &unit, auto &) { unit.setFault(sim::RequestKind::status, answerWith(500, std::nullopt)); },
         V::incompatible, P::unreachable, C::unreachable},
        {"403 with Basic on",
         [](auto &unit, auto &f) {
             // With Basic on, a 403 is put down to the web server credentials just like a 401,
             // whereas the 500 in the case above is not.
             unit.setFault(sim::RequestKind::status, answerWith(403, std::nullopt));
             f.enableWebServerAuth = true;
         },
         V::wrongWebServerCredentials, P::unreachable, C::unreachable},
        {"html page", [](auto &unit, auto &) { unit.setFault(sim::RequestKind::status, answerWith(200, "<html></html>", "text/html")); },
         V::incompatible, P::unknown, C::incompatible},
        {"number 1", [](auto &unit, auto &) { unit.setFault(sim::RequestKind::status, answerWith(200, R"({"response":{"status":1}})")); },
         V::ok, P::ok, C::ok},
        {"true is not 1",
         [](auto &unit, auto &) { unit.setFault(sim::RequestKind::status, answerWith(200, R"({"response":{"status":true}})")); },
         V::incompatible, P::unknown, C::incompatible},
        {"array", [](auto &unit, auto &) { unit.setFault(sim::RequestKind::status, answerWith(200, R"([1])")); },
         V::incompatible, P::unknown, C::incompatible},
        {"invalid UTF-8 is malformed text",
         [](auto &unit, auto &) {
             // In UTF-8 the byte E8 opens a three-byte sequence, but a quote follows it, so the
             // text is invalid. The whole answer is refused although the status member alone would
             // read as 1.
             unit.setFault(sim::RequestKind::status, answerWith(200, "{\"response\":{\"status\":\"1\",\"x\":\"\xE8\"}}"));
         },
         V::incompatible, P::unknown, C::incompatible},
        {"the same bytes named Latin-1",
         [](auto &unit, auto &) {
             // In ISO-8859-1 every byte is a character, and E8 is the letter è, so the declared
             // charset alone turns the refused body into an accepted one.
             unit.setFault(sim::RequestKind::status, answerWith(200, "{\"response\":{\"status\":\"1\",\"x\":\"\xE8\"}}",
                                                                "application/json; charset=ISO-8859-1"));
         },
         V::ok, P::ok, C::ok},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a unit of its own, so a fault or a Basic setting cannot leak into the
        // next one.
        SimUnit unit(testing::overHttps(GetParam()));
        Configuration::Fields fields;
        // The setup must run before the configuration is built, since it edits the fields the
        // configuration is made from.
        c.setup(*unit.sim, fields);
        const Configuration config = unit.config(fields);
        const auto durations = testing::loopbackDurations();
        // All the operations query the same unit one after another, so a fault set once has to go
        // on answering each of these requests.
        EXPECT_EQ(QCoro::waitFor(validateNbrWebService(config, durations)), c.validation);
        EXPECT_EQ(QCoro::waitFor(probeConfigOnce(config, durations)), c.probe);
        EXPECT_EQ(QCoro::waitFor(checkSystemStatus(config, durations)), c.check);
        // Any HTTP answer at all, 401 included, shows the unit is there.
        EXPECT_TRUE(QCoro::waitFor(isSystemReachable(config, durations)));
    }
}

// Validation and fetch read the same body but judge it separately. With one non-object element the
// validation is ok while the fetch reports 0 and no alerts; with alerts that are not an array the
// validation fails while the fetch still reports the count of 1.
TEST_P(AnswerTables, AlertAnswerForBothAlertOperations) {
    using G = GetAlertValidationResult;
    // The count and the alerts are expected separately because they need not agree: a count of
    // "002" beside an empty list gives 2 and no alerts.
    struct Case {
        const char *name;
        UnitSetup setup;
        G validation;
        qint64 count;
        std::vector<std::string> alerts;
    };
    // clang-format off
    const Case cases[] = {
        {"alerts in the unit's order",
         [](auto &unit, auto &) {
             unit.addAlert({{"id", "1"}, {"device", "Door"}, {"interface", "Z1"}, {"state", "open"}, {"time", "t1"}, {"logType", "A"}});
             // The names are deliberately out of alphabetical order and two values are numbers:
             // the fetched text must keep the unit's member order and must not turn 1 into "1".
             unit.addAlert({{"zeta", 1}, {"id", "2"}, {"alpha", 2}, {"time", "t2"}});
         },
         G::ok, 2,
         {R"({"id":"1","device":"Door","interface":"Z1","state":"open","time":"t1","logType":"A"})",
          R"({"zeta":1,"id":"2","alpha":2,"time":"t2"})"}},
        {"no alerts", [](auto &, auto &) {}, G::ok, 0, {}},
        {"refused login", [](auto &, auto &f) { f.password = QStringLiteral("wrong"); }, G::wrongCredentials, 0, {}},
        {"wrong Basic credentials",
         [](auto &unit, auto &f) {
             // The client has Basic switched on but the setup gives it no user name or password,
             // which counts as wrong web server credentials and not as a wrong login.
             basicAuthOnUnit(unit);
             f.enableWebServerAuth = true;
         },
         G::wrongWebServerCredentials, 0, {}},
        {"count 3.0", [](auto &unit, auto &) { unit.setFault(sim::RequestKind::alerts, answerWith(200, R"({"count":3.0,"alerts":[]})")); },
         G::incompatible, 0, {}},
        {"count as digits", [](auto &unit, auto &) { unit.setFault(sim::RequestKind::alerts, answerWith(200, R"({"count":"002","alerts":[]})")); },
         G::ok, 2, {}},
        {"one non-object element",
         [](auto &unit, auto &) { unit.setFault(sim::RequestKind::alerts, answerWith(200, R"({"count":2,"alerts":[{"id":"1"},"x"]})")); },
         G::ok, 0, {}},
        {"alerts not an array",
         [](auto &unit, auto &) { unit.setFault(sim::RequestKind::alerts, answerWith(200, R"({"count":1,"alerts":"x"})")); },
         G::incompatible, 1, {}},
        {"server error", [](auto &unit, auto &) { unit.setFault(sim::RequestKind::alerts, answerWith(500, R"({"count":1,"alerts":[]})")); },
         G::incompatible, 0, {}},
        {"UTF-8 under application/json",
         [](auto &unit, auto &) {
             // C3 A8 is è in UTF-8. JSON without a charset is read as UTF-8, so the same two bytes
             // come back.
             unit.setFault(sim::RequestKind::alerts, answerWith(200, "{\"count\":1,\"alerts\":[{\"device\":\"Caff\xC3\xA8\"}]}"));
         },
         G::ok, 1, {"{\"device\":\"Caff\xC3\xA8\"}"}},
        {"the same bytes under text/plain are ISO-8859-1",
         [](auto &unit, auto &) {
             // Without a charset, text/plain is read byte by byte: C3 becomes Ã and A8 becomes ¨.
             // Written out as UTF-8 again these are C3 83 and C2 A8, the four bytes expected
             // below.
             unit.setFault(sim::RequestKind::alerts,
                           answerWith(200, "{\"count\":1,\"alerts\":[{\"device\":\"Caff\xC3\xA8\"}]}", "text/plain"));
         },
         G::ok, 1, {"{\"device\":\"Caff\xC3\x83\xC2\xA8\"}"}},
        {"invalid UTF-8",
         [](auto &unit, auto &) {
             // The body states a count of 1, but text that cannot be decoded is refused as a
             // whole, so the count falls back to 0.
             unit.setFault(sim::RequestKind::alerts, answerWith(200, "{\"count\":1,\"alerts\":[{\"device\":\"\xE8\"}]}"));
         },
         G::incompatible, 0, {}},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimUnit unit(testing::overHttps(GetParam()));
        Configuration::Fields fields;
        c.setup(*unit.sim, fields);
        const Configuration config = unit.config(fields);
        const auto durations = testing::loopbackDurations();
        EXPECT_EQ(QCoro::waitFor(validateGetAlertWebService(config, durations)), c.validation);
        const AlertPollResult fetched = QCoro::waitFor(fetchRecentAlerts(config, durations));
        EXPECT_EQ(fetched.count, c.count);
        // Has to stop the test on a mismatch, because the loop below indexes the fetched list by
        // the expected length.
        ASSERT_EQ(fetched.alerts.size(), c.alerts.size());
        // Compares the compact JSON text, so member order, value types and encoding all count, not
        // just the members' presence.
        for (size_t i = 0; i < c.alerts.size(); ++i) EXPECT_EQ(fetched.alerts[i].compactText(), c.alerts[i]);
    }
}

// Answers shaped to crash, freeze or flood a reader, each just inside and just past its limit. The
// time limits are long: a 4 MiB answer under the sanitizers takes a while, and nothing here waits.
Durations floodDurations() {
    Durations durations = testing::loopbackDurations();
    durations.statusRequestLimit = std::chrono::milliseconds(20'000);
    durations.validationRequestLimit = std::chrono::milliseconds(20'000);
    return durations;
}

// Always a 200 with the JSON content type, so only the shape and size of the body can decide the
// result.
sim::Fault answerOf(const QByteArray &body) {
    return answerWith(200, body.toStdString());
}

// The limits are inclusive: a body exactly at one is read normally. Going past depth or member
// count gives the results of malformed text, while a body one byte too large is treated as no
// answer at all, hence unreachable in all three columns.
TEST_P(AnswerTables, HostileStatusAnswersAreMalformedTextOrTooLarge) {
    using V = NbrValidationResult;
    using P = ConfigMonitorStatus;
    using C = SystemCheckOutcome;
    using testing::nestedArrays;
    // Taken from the limits the code itself uses for received text, so the boundary cases move
    // along if those are changed.
    const JsonLimits limits = JsonLimits::received();
    const QByteArray head = R"({"response":{"status":"1","x":)";
    // The object and "response" are two levels; the rest is nested under "x".
    const auto deep = [&](int depth) -> QByteArray { return head + nestedArrays(depth - 2) + "}}"; };
    // The status is itself a member, hence the minus one: wide(5) yields the status and four
    // numbered members, five in the response object.
    const auto wide = [&](std::size_t members) -> QByteArray {
        return R"({"response":{"status":"1",)" + testing::numberedMembers(members - 1) + "}}";
    };
    // The bytes around the padding are the head and two closing braces. The head has 30 bytes, so
    // a body of 100 leaves 68 for the padding string.
    const auto sized = [&](qsizetype size) -> QByteArray {
        return head + testing::paddingString(size, head.size() + 2) + "}}";
    };
    struct Case {
        const char *name;
        QByteArray body;
        V validation;
        P probe;
        C check;
    };
    // clang-format off
    const Case cases[] = {
        {"depth at the limit",      deep(limits.maxDepth),          V::ok,           P::ok,          C::ok},
        {"one level deeper",        deep(limits.maxDepth + 1),      V::incompatible, P::unknown,     C::incompatible},
        {"nested 100000 deep",      deep(100'000),                  V::incompatible, P::unknown,     C::incompatible},
        {"members at the limit",    wide(limits.maxMembers),        V::ok,           P::ok,          C::ok},
        {"one member more",         wide(limits.maxMembers + 1),    V::incompatible, P::unknown,     C::incompatible},
        {"200000 members",          wide(200'000),                  V::incompatible, P::unknown,     C::incompatible},
        {"body at the size limit",  sized(kMaxAnswerBodyBytes),     V::ok,           P::ok,          C::ok},
        {"one byte more",           sized(kMaxAnswerBodyBytes + 1), V::unreachable,  P::unreachable, C::unreachable},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimUnit unit(testing::overHttps(GetParam()));
        // Set once for the case: the validation, the probe and the check below each receive this
        // body in turn.
        unit.sim->setFault(sim::RequestKind::status, answerOf(c.body));
        const Configuration config = unit.config();
        EXPECT_EQ(QCoro::waitFor(validateNbrWebService(config, floodDurations())), c.validation);
        EXPECT_EQ(QCoro::waitFor(probeConfigOnce(config, floodDurations())), c.probe);
        EXPECT_EQ(QCoro::waitFor(checkSystemStatus(config, floodDurations())), c.check);
    }
}

// Past a limit the fetch returns nothing at all, not the part that still fitted: neither the count
// stated in the body nor the alerts before the excess survive.
TEST_P(AnswerTables, HostileAlertAnswersGiveNoAlertsPastALimitAndAllWithinIt) {
    using G = GetAlertValidationResult;
    using testing::nestedArrays;
    const JsonLimits limits = JsonLimits::received();
    const QByteArray head = R"({"count":1,"alerts":[{"id":"1","x":)";
    // The object, "alerts" and the alert are three levels.
    const auto deep = [&](int depth) -> QByteArray { return head + nestedArrays(depth - 3) + "}]}"; };
    // Counts the members of one alert, whose id is the first: wideAlert(5) gives the id and four
    // numbered members.
    const auto wideAlert = [&](std::size_t members) -> QByteArray {
        return R"({"count":1,"alerts":[{"id":"1",)" + testing::numberedMembers(members - 1) + "}]}";
    };
    // The stated count is made to match the list, so that the number of elements is the only thing
    // wrong one past the limit.
    const auto longList = [&](std::size_t alerts) -> QByteArray {
        return R"({"count":)" + QByteArray::number(qulonglong(alerts)) + R"(,"alerts":[)" +
               testing::repeatedElements(alerts, R"({"id":"1"})") + "]}";
    };
    // Three closing characters follow here instead of two. The head has 35 bytes, so a body of 100
    // leaves 62 for the padding string.
    const auto sized = [&](qsizetype size) -> QByteArray {
        return head + testing::paddingString(size, head.size() + 3) + "}]}";
    };
    struct Case {
        const char *name;
        QByteArray body;
        G validation;
        qint64 count;
        std::size_t alerts;
    };
    // clang-format off
    const Case cases[] = {
        {"depth at the limit",          deep(limits.maxDepth),              G::ok,           1, 1},
        {"one level deeper",            deep(limits.maxDepth + 1),          G::incompatible, 0, 0},
        {"nested 100000 deep",          deep(100'000),                      G::incompatible, 0, 0},
        {"alert members at the limit",  wideAlert(limits.maxMembers),       G::ok,           1, 1},
        {"one member more",             wideAlert(limits.maxMembers + 1),   G::incompatible, 0, 0},
        {"alerts at the limit",         longList(limits.maxElements),       G::ok,           qint64(limits.maxElements), limits.maxElements},
        {"one alert more",              longList(limits.maxElements + 1),   G::incompatible, 0, 0},
        {"body at the size limit",      sized(kMaxAnswerBodyBytes),         G::ok,           1, 1},
        {"one byte more",               sized(kMaxAnswerBodyBytes + 1),     G::unreachable,  0, 0},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimUnit unit(testing::overHttps(GetParam()));
        unit.sim->setFault(sim::RequestKind::alerts, answerOf(c.body));
        const Configuration config = unit.config();
        EXPECT_EQ(QCoro::waitFor(validateGetAlertWebService(config, floodDurations())), c.validation);
        const AlertPollResult fetched = QCoro::waitFor(fetchRecentAlerts(config, floodDurations()));
        EXPECT_EQ(fetched.count, c.count);
        // Only the number of alerts is compared; their content is covered by the smaller table
        // above.
        EXPECT_EQ(fetched.alerts.size(), c.alerts);
    }
}

// Names the instances http and https instead of 0 and 1, so a failure tells which transport it
// happened on.
INSTANTIATE_TEST_SUITE_P(Loopback, AnswerTables, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "https" : "http"; });

} // namespace
} // namespace nubrela
