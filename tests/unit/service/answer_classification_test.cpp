/*
 * Checks how a unit's HTTP answer, or the failure to get one, turns into the result of each
 * operation. Answers are built by hand from a status code, a content type and a body, so no
 * network is involved. The first table sends one answer through three classifiers, the second
 * compares alert validation with the alert fetch, and the last test covers failures that come
 * without an answer. The operations read the same input differently, so a change to shared parsing
 * can move several columns at once.
 */
#include "app/service/answer_classification.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// Names no charset, so the body has to be valid UTF-8: a lone \xE8 byte makes it malformed.
constexpr char kJson[] = "application/json";

// The rows fix an order of precedence. The HTTP code comes before the body: 403 with status "1" is
// still not ok, and neither is 500 with a good body. Within a 200 answer the refused-login message
// comes before the status, so status "1" with that message gives wrong credentials.
TEST(StatusAnswer, EveryRowForEachOperation) {
    struct Case {
        const char *name;
        int code;
        // Changes only the validation column, and only for 401 and 403: 401 gives
        // wrongWebServerCredentials with it and incompatible without it, while 404 is incompatible
        // even with it. Probe and check report unreachable in all these rows.
        bool webServerAuth;
        // The charset decides how the body is decoded: the same \xE8 byte is malformed under plain
        // JSON and fine under iso-8859-1. The media type itself need not be JSON, as text/html is
        // still read, but a value that does not parse, such as "json", spoils a good body.
        QByteArray contentType;
        QByteArray body;
        NbrValidationResult validation;
        // The probe says unknown where the other two say incompatible for a 200 answer that makes
        // no sense, and unreachable for the other HTTP codes in the table.
        ConfigMonitorStatus probe;
        SystemCheckOutcome check;
    };
    using V = NbrValidationResult;
    using P = ConfigMonitorStatus;
    using C = SystemCheckOutcome;
    // clang-format off
    const Case cases[] = {
        {"enabled", 200, false, kJson, R"({"response":{"status":"1"}})", V::ok, P::ok, C::ok},
        {"number 1 reads as \"1\"", 200, false, kJson, R"({"response":{"status":1}})", V::ok, P::ok, C::ok},
        {"true is not \"1\"", 200, false, kJson, R"({"response":{"status":true}})", V::incompatible, P::unknown, C::incompatible},
        {"not enabled", 200, false, kJson, R"({"response":{"status":"0"}})", V::notEnabled, P::notEnabled, C::notEnabled},
        {"refused login wins over status", 200, false, kJson,
         R"({"response":{"status":"1","message":"WRONG_USERNAME_OR_PASSWORD"}})", V::wrongCredentials, P::wrongLogin, C::wrongLogin},
        {"401 with Basic credentials", 401, true, kJson, "", V::wrongWebServerCredentials, P::unreachable, C::unreachable},
        {"403 with Basic credentials", 403, true, kJson, R"({"response":{"status":"1"}})",
         V::wrongWebServerCredentials, P::unreachable, C::unreachable},
        {"401 without Basic credentials", 401, false, kJson, "", V::incompatible, P::unreachable, C::unreachable},
        {"404 with Basic credentials", 404, true, kJson, "", V::incompatible, P::unreachable, C::unreachable},
        {"server error, good body", 500, false, kJson, R"({"response":{"status":"1"}})", V::incompatible, P::unreachable, C::unreachable},
        {"server error, invalid bytes", 500, false, kJson, "\xff", V::incompatible, P::unreachable, C::unreachable},
        {"not json", 200, false, kJson, "<html>", V::incompatible, P::unknown, C::incompatible},
        {"empty body", 200, false, kJson, "", V::incompatible, P::unknown, C::incompatible},
        {"array", 200, false, kJson, R"([{"response":{"status":"1"}}])", V::incompatible, P::unknown, C::incompatible},
        {"no response", 200, false, kJson, R"({"status":"1"})", V::incompatible, P::unknown, C::incompatible},
        {"response not an object", 200, false, kJson, R"({"response":"1"})", V::incompatible, P::unknown, C::incompatible},
        {"null status matches nothing", 200, false, kJson, R"({"response":{"status":null}})", V::incompatible, P::unknown, C::incompatible},
        {"other status", 200, false, kJson, R"({"response":{"status":"2"}})", V::incompatible, P::unknown, C::incompatible},
        {"other message", 200, false, kJson, R"({"response":{"message":"BUSY"}})", V::incompatible, P::unknown, C::incompatible},
        {"invalid UTF-8 is malformed", 200, false, kJson, "{\"response\":{\"status\":\"1\",\"x\":\"\xE8\"}}",
         V::incompatible, P::unknown, C::incompatible},
        {"Latin-1 by charset", 200, false, "application/json; charset=iso-8859-1",
         "{\"response\":{\"status\":\"1\",\"x\":\"\xE8\"}}", V::ok, P::ok, C::ok},
        {"text/html body still read as JSON", 200, false, "text/html", R"({"response":{"status":"0"}})",
         V::notEnabled, P::notEnabled, C::notEnabled},
        {"Content-Type that does not parse", 200, false, "json", R"({"response":{"status":"1"}})",
         V::incompatible, P::unknown, C::incompatible},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One answer object serves all three calls, so differing results come from the classifiers
        // and not from the input.
        const UnitAnswer answer{c.code, c.contentType, c.body};
        EXPECT_EQ(classifyNbrValidation(answer, c.webServerAuth), c.validation);
        EXPECT_EQ(classifyProbeAnswer(answer, c.webServerAuth), c.probe);
        EXPECT_EQ(classifyCheckAnswer(answer, c.webServerAuth), c.check);
    }
}

// Validation judges whether the answer is acceptable, while the fetch takes what it can use. The
// two may therefore disagree on one body, and each row states both.
TEST(AlertAnswer, EveryRowForBothOperations) {
    using G = GetAlertValidationResult;
    struct Case {
        const char *name;
        int code;
        // Reaches validation only; classifyAlertFetch is not given it.
        bool webServerAuth;
        QByteArray body;
        // A refused login is wrongCredentials here even when count and alerts are well formed, yet
        // the fetch still returns that row's count of 1 and its alert.
        G validation;
        // What the fetch reports, 0 when the count cannot be read. Text must be a whole integer:
        // "007" gives 7 and "-1" gives -1, but "3.5", " 3" and "" give 0. A number too large for
        // qint64 also gives 0 and is not clamped. The count is read apart from the alerts, so a
        // body with count 4 and no alerts keeps the 4.
        qint64 count;
        // Keys stay in the order received: "zeta" before "alpha" would fail if alerts passed
        // through a QJsonObject, which sorts its keys. A missing count does not drop the alerts,
        // but one element that is not an object empties the list and sets the count to 0.
        std::vector<const char *> alerts; // compact JSON of each alert, in order
    };
    // clang-format off
    const Case cases[] = {
        {"two alerts in order", 200, false,
         R"({"count":2,"alerts":[{"id":"7","device":"D","state":"on"},{"id":"8","zeta":1,"alpha":2}]})", G::ok, 2,
         {R"({"id":"7","device":"D","state":"on"})", R"({"id":"8","zeta":1,"alpha":2})"}},
        {"count as a string with leading zeros", 200, false, R"({"count":"007","alerts":[]})", G::ok, 7, {}},
        {"count with a sign", 200, false, R"({"count":"-1","alerts":[]})", G::ok, -1, {}},
        {"count 3.0 is not an integer", 200, false, R"({"count":3.0,"alerts":[]})", G::incompatible, 0, {}},
        {"count text with a fraction", 200, false, R"({"count":"3.5","alerts":[]})", G::incompatible, 0, {}},
        {"empty count text", 200, false, R"({"count":"","alerts":[]})", G::incompatible, 0, {}},
        {"count with spaces", 200, false, R"({"count":" 3","alerts":[]})", G::incompatible, 0, {}},
        {"count out of range", 200, false, R"({"count":99999999999999999999,"alerts":[]})", G::incompatible, 0, {}},
        {"missing count", 200, false, R"({"alerts":[{"id":"1"}]})", G::incompatible, 0, {R"({"id":"1"})"}},
        {"null count", 200, false, R"({"count":null,"alerts":[]})", G::incompatible, 0, {}},
        {"alerts not an array", 200, false, R"({"count":4,"alerts":{"id":"1"}})", G::incompatible, 4, {}},
        {"missing alerts", 200, false, R"({"count":4})", G::incompatible, 4, {}},
        {"a non-object element empties the fetch", 200, false, R"({"count":2,"alerts":[{"id":"1"},5]})", G::ok, 0, {}},
        {"refused login", 200, false, R"({"response":{"message":"WRONG_USERNAME_OR_PASSWORD"},"count":0,"alerts":[]})",
         G::wrongCredentials, 0, {}},
        {"refused login is not looked at by the fetch", 200, false,
         R"({"response":{"message":"WRONG_USERNAME_OR_PASSWORD"},"count":1,"alerts":[{"id":"1"}]})", G::wrongCredentials, 1,
         {R"({"id":"1"})"}},
        {"401 with Basic credentials", 401, true, R"({"count":1,"alerts":[]})", G::wrongWebServerCredentials, 0, {}},
        {"401 without Basic credentials", 401, false, R"({"count":1,"alerts":[]})", G::incompatible, 0, {}},
        {"server error", 500, false, R"({"count":1,"alerts":[{"id":"1"}]})", G::incompatible, 0, {}},
        {"not an object", 200, false, R"([{"count":1}])", G::incompatible, 0, {}},
        {"not json", 200, false, "<html>", G::incompatible, 0, {}},
        {"invalid UTF-8", 200, false, "{\"count\":1,\"alerts\":[{\"device\":\"\xE8\"}]}", G::incompatible, 0, {}},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The content type is fixed here; charset handling is covered by the status table.
        const UnitAnswer answer{c.code, kJson, c.body};
        EXPECT_EQ(classifyAlertValidation(answer, c.webServerAuth), c.validation);
        const AlertPollResult fetched = classifyAlertFetch(answer);
        EXPECT_EQ(fetched.count, c.count);
        // Stops the test on a size mismatch, because the loop below indexes both lists.
        ASSERT_EQ(fetched.alerts.size(), c.alerts.size());
        for (size_t i = 0; i < c.alerts.size(); ++i) EXPECT_EQ(fetched.alerts[i].compactText(), c.alerts[i]);
    }
}

TEST(FailureTable, MalformedTextIsIncompatibleEverythingElseUnreachable) {
    // Listed by hand, so a new ExchangeFailure value is not covered until it is added here.
    // malformedText is left out because it has its own results below.
    for (const auto failure : {ExchangeFailure::timedOut, ExchangeFailure::refused,
                               ExchangeFailure::hostNotFound, ExchangeFailure::connection,
                               ExchangeFailure::tls, ExchangeFailure::protocol, ExchangeFailure::other}) {
        // The trace shows the enumerator's number, which tells which failure broke.
        SCOPED_TRACE(int(failure));
        EXPECT_EQ(nbrValidationFailure(failure), NbrValidationResult::unreachable);
        EXPECT_EQ(alertValidationFailure(failure), GetAlertValidationResult::unreachable);
        EXPECT_EQ(probeFailure(failure), ConfigMonitorStatus::unreachable);
        EXPECT_EQ(checkFailure(failure), SystemCheckOutcome::unreachable);
    }
    // These four agree with the invalid UTF-8 rows of the tables above, so undecodable text gives
    // the same result whether it arrives as a failure or is found while classifying. The probe
    // again says unknown where the others say incompatible.
    EXPECT_EQ(nbrValidationFailure(ExchangeFailure::malformedText), NbrValidationResult::incompatible);
    EXPECT_EQ(alertValidationFailure(ExchangeFailure::malformedText), GetAlertValidationResult::incompatible);
    EXPECT_EQ(probeFailure(ExchangeFailure::malformedText), ConfigMonitorStatus::unknown);
    EXPECT_EQ(checkFailure(ExchangeFailure::malformedText), SystemCheckOutcome::incompatible);
}

} // namespace
} // namespace nubrela
