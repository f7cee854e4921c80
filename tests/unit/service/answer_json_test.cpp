/*
 * Checks the event-based JSON reading against a reference that parses the whole text. A list of
 * valid, odd and malformed answers goes through readAnswerJson and treeAnswerJson under the same
 * limits, and the two results must agree. The list holds no expected values, so the reference
 * decides what a repeated member or a bad count means. A second test covers the mode this
 * comparison leaves out, reading without keeping the alerts.
 */
#include "app/service/answer_classification.h"
#include "app/service/answer_json.h"

#include "tests/support/hostile_json.h"
#include "tests/support/tree_json_reading.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace nubrela::testing;

// Answers of every shape a unit, a broken unit or a hostile peer may send: what the event reading
// gathers must be what the whole parsed value said, member by member.
std::vector<QByteArray> answers() {
    // The boundary texts are built from the limits in use, so they move along when a limit
    // changes. They sit at a limit and just past it: two enclosing objects plus maxDepth - 2
    // nested arrays reach maxDepth, and one more array exceeds it. In the same way status plus
    // maxMembers - 1 numbered members fill an object. Repeating status in that full object tests
    // how a duplicate name is counted.
    const JsonLimits limits = answerJsonLimits();
    const QByteArray longText(5000, 'z');
    const QByteArray alert = R"({"id":"1","device":"D","state":"on"})";
    return {
        R"({"response":{"status":"1"}})",
        R"({"response":{"status":1}})",
        R"({"response":{"status":1.0}})",
        R"({"response":{"status":-0}})",
        R"({"response":{"status":"0"}})",
        R"({"response":{"status":true}})",
        R"({"response":{"status":null}})",
        R"({"response":{"status":["1"]}})",
        R"({"response":{"status":{"1":1}}})",
        R"({"response":{"status":"1","status":"0"}})",
        R"({"response":{"status":"1","status":[1]}})",
        R"({"response":{"status":"1"},"response":5})",
        R"({"response":5,"response":{"status":"0"}})",
        R"({"response":{"status":"1"},"response":{"message":"BUSY"}})",
        R"({"response":{"message":"WRONG_USERNAME_OR_PASSWORD","status":"1"}})",
        R"({"response":{"message":"WRONG_USERNAME_OR_PASSWORD","message":"OK"}})",
        R"({"response":{"message":"WRONG_\u0055SERNAME_OR_PASSWORD"}})",
        R"({"response":{"x":{"status":"1","message":"WRONG_USERNAME_OR_PASSWORD"}}})",
        R"({"x":{"response":{"status":"1"}},"status":"1"})",
        R"({"response":{"status":"\u0031"}})",
        R"([{"response":{"status":"1"}}])",
        R"("response")",
        R"({"status":"1"})",
        "{\"response\":{\"status\":\"1\",\"x\":\"" + longText + "\"}}",
        "{\"response\":{\"message\":\"" + longText + "\",\"status\":\"0\"}}",
        "{\"" + longText + "\":1,\"response\":{\"status\":\"1\"}}",
        R"({"count":2,"alerts":[{"id":"7","device":"D","state":"on"},{"id":"8","zeta":1,"alpha":2}]})",
        R"({"count":"007","alerts":[]})",
        R"({"count":"+7","alerts":[]})",
        R"({"count":"-1","alerts":[]})",
        R"({"count":3.0,"alerts":[]})",
        R"({"count":"3.5","alerts":[]})",
        R"({"count":"","alerts":[]})",
        R"({"count":" 3","alerts":[]})",
        R"({"count":99999999999999999999,"alerts":[]})",
        R"({"count":"9223372036854775807","alerts":[]})",
        R"({"count":"9223372036854775808","alerts":[]})",
        R"({"count":-9223372036854775808,"alerts":[]})",
        R"({"count":null,"alerts":[]})",
        R"({"count":[1],"alerts":[]})",
        R"({"count":true,"alerts":[]})",
        R"({"count":1,"count":"x","alerts":[]})",
        R"({"count":"x","count":2,"alerts":[]})",
        R"({"count":"\u0033"})",
        R"({"alerts":[{"id":"1"}]})",
        R"({"count":4,"alerts":{"id":"1"}})",
        R"({"count":2,"alerts":[{"id":"1"},5]})",
        R"({"count":2,"alerts":[{"id":"1"},[{"id":"2"}]]})",
        R"({"count":2,"alerts":[{"id":"1"},"x",{"id":"3"}]})",
        R"({"count":2,"alerts":[5],"alerts":[{"id":"2"}]})",
        R"({"count":2,"alerts":[{"id":"1"}],"alerts":7})",
        R"({"count":1,"alerts":[{"id":"1","id":"2","n":{"a":[1,{"b":null}]}}]})",
        R"({"count":1,"alerts":[{}],"response":{"message":"WRONG_USERNAME_OR_PASSWORD"}})",
        R"({"x":{"alerts":[1],"count":5},"alerts":[],"count":1})",
        R"({"count":1,"alerts":[{"device":"\u00e8\ud83d\ude00\n"}]})",
        "{\"count\":1,\"alerts\":[{\"device\":\"" + longText + "\\u00e8\\\"\"}]}",
        "{\"count\":1,\"alerts\":[{\"" + longText + "\":\"" + longText + "\"}]}",
        "{\"count\":1,\"alerts\":[" + repeatedElements(100, alert) + "]}",
        // hostile: past each limit, or malformed
        "{\"response\":{\"status\":\"1\",\"x\":" + nestedArrays(limits.maxDepth - 2) + "}}",
        "{\"response\":{\"status\":\"1\",\"x\":" + nestedArrays(limits.maxDepth - 1) + "}}",
        "{\"response\":{\"status\":\"1\"," + numberedMembers(limits.maxMembers - 1) + "}}",
        "{\"response\":{\"status\":\"1\"," + numberedMembers(limits.maxMembers) + "}}",
        "{\"response\":{\"status\":\"1\"," + numberedMembers(limits.maxMembers - 1) + ",\"status\":\"0\"}}",
        "{\"count\":1,\"alerts\":[" + repeatedElements(limits.maxElements, "{}") + "]}",
        "{\"count\":1,\"alerts\":[" + repeatedElements(limits.maxElements + 1, "{}") + "]}",
        "{\"count\":1,\"alerts\":[{" + numberedMembers(limits.maxMembers + 1) + "}]}",
        "{\"response\":{\"status\":\"1\",\"x\":" + paddingString(limits.maxBytes, 31) + "}}",
        "{\"response\":{\"status\":\"1\",\"x\":" + paddingString(limits.maxBytes + 1, 31) + "}}",
        "{\"response\":{\"status\":\"1\",\"x\":\"" + longText + "\x01\"}}",
        "{\"response\":{\"status\":\"1\",\"x\":\"" + longText + "\\ud800\"}}",
        "{\"response\":{\"status\":\"1\",\"x\":\"" + longText + "\"}",
        "{\"response\":{\"status\":\"1\"}} x",
        "{\"response\":{\"status\":\"1\"},}",
        "{\"response\":{\"status\":\"1\"}",
        "",
        "<html>",
        "{\"response\":{\"status\":\"1\",\"x\":\"\xE8\"}}",
    };
}

// Both readings need the same limits, or a text refused by one side for its size could be accepted
// by the other. A new shape needs only an entry in answers().
TEST(AnswerJson, GathersWhatTheWholeParsedValueSaysForEveryAnswer) {
    const JsonLimits limits = answerJsonLimits();
    for (const QByteArray &text : answers()) {
        // Cut to 100 bytes, since some texts are about as long as maxBytes allows.
        SCOPED_TRACE(text.left(100).toStdString());
        // The alerts must be kept here: treeAnswerJson takes no such flag, so an empty list on one
        // side would differ from the alerts on the other.
        EXPECT_EQ(answerJsonDifference(readAnswerJson(text, limits, /*keepAlerts=*/true),
                                       treeAnswerJson(text, limits)),
                  "");
    }
}

TEST(AnswerJson, KeepsNoAlertsWhenNotAskedTo) {
    const QByteArray text = R"({"count":2,"alerts":[{"id":"1"},{"id":"2"}]})";
    const auto read = readAnswerJson(text, answerJsonLimits(), /*keepAlerts=*/false);
    // Fatal because the lines below dereference the optional.
    ASSERT_TRUE(read);
    // Stays true with nothing kept, so a real array can still be told from missing or mistyped
    // alerts, a difference on which the alert verdicts depend.
    EXPECT_TRUE(read->alertsIsArray);
    EXPECT_TRUE(read->alerts.empty());
    // Dropping both alerts does not lower the count that the answer states.
    EXPECT_EQ(read->count, 2);
}

} // namespace
} // namespace nubrela
