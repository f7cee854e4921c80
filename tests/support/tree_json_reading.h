/*
 * Takes a JSON text along two routes and tells where the results part. One route feeds parser
 * events into a sink that rebuilds a whole value; the other parses the whole value first and picks
 * the answer's members out of it by lookup. Both give nullopt for a text their reader refuses, so
 * refusals can be compared as well as contents. The functions share no state: each call builds its
 * own sink or answer.
 */
#pragma once

// The readings the event readers replaced, from a whole parsed value: the reference the
// differential tests and fuzzers compare the event readers with.

#include "app/models/bounded_json_reader.h"
#include "app/models/json_event_reader.h"
#include "app/models/json_text.h"
#include "app/models/json_tree_builder.h"
#include "app/service/answer_json.h"

#include <optional>
#include <string>

namespace nubrela::testing {

// Builds the value back from the events, so that it can be compared with readBoundedJson's.
class TreeSink final : public JsonEventSink {
public:
    void key(const JsonString &name) override { m_tree.key(name.value()); }
    void string(const JsonString &text) override { m_tree.place(Json(text.value())); }
    void scalar(const Json &value) override { m_tree.place(value); }
    void openObject() override { m_tree.open(Json::value_t::object); }
    void openArray() override { m_tree.open(Json::value_t::array); }
    void close() override { m_tree.close(); }
    Json take() { return m_tree.take(); }

private:
    JsonTreeBuilder m_tree;
};

inline std::optional<Json> readThroughEvents(QByteArrayView utf8, const JsonLimits &limits,
                                             std::size_t longStringBytes) {
    // If the reader stops partway, the events already sent have left a partial tree here;
    // returning nullopt drops it together with the sink.
    TreeSink sink;
    if (!readJsonEvents(utf8, limits, sink, longStringBytes)) return std::nullopt;
    return sink.take();
}

inline bool memberReads(const Json &object, const char *member, const char *expected) {
    // A member without a text form counts as a mismatch, so false covers both an absent text and a
    // different one.
    const auto text = memberTextForm(object, member);
    return text && *text == QLatin1StringView(expected);
}

// The integer check as it read the parsed value's text form.
inline std::optional<qint64> treeDecimalInteger(const Json &object, const char *member) {
    const auto text = memberTextForm(object, member);
    if (!text || text->isEmpty()) return std::nullopt;
    // Checked by hand because toLongLong also accepts surrounding spaces: "-12" passes, while "
    // 12" and "1-2" are refused here.
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) return std::nullopt;
    }
    // A lone "+" and a number past 64 bits, such as 9223372036854775808, get through the loop; ok
    // turns false for both.
    bool ok = false;
    const qint64 value = text->toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

inline std::optional<AnswerJson> treeAnswerJson(QByteArrayView utf8, const JsonLimits &limits) {
    const auto json = readBoundedJson(utf8, limits);
    if (!json) return std::nullopt;
    AnswerJson answer;
    answer.isObject = json->is_object();
    // Valid JSON that is no object is still an answer, with isObject false; nullopt is kept for a
    // refused text.
    if (!answer.isObject) return answer;
    const auto response = json->find("response");
    answer.responseIsObject = response != json->end() && response->is_object();
    if (answer.responseIsObject) {
        answer.wrongLogin = memberReads(*response, "message", "WRONG_USERNAME_OR_PASSWORD");
        // Two separate flags, so a status that is neither "1" nor "0" leaves both false.
        answer.enabled = memberReads(*response, "status", "1");
        answer.disabled = memberReads(*response, "status", "0");
    }
    // Read from the top level and before the alerts are looked at, so it is filled even when there
    // is no alerts array.
    answer.count = treeDecimalInteger(*json, "count");
    const auto alerts = json->find("alerts");
    answer.alertsIsArray = alerts != json->end() && alerts->is_array();
    if (!answer.alertsIsArray) return answer;
    for (const auto &element : *alerts) {
        // One element of another kind voids the whole list: two objects followed by a 3 end as no
        // alerts, not as two.
        if (!element.is_object()) {
            answer.everyAlertAnObject = false;
            answer.alerts.clear();
            break;
        }
        answer.alerts.push_back(element);
    }
    return answer;
}

// Where two readings differ, in words; empty when they agree.
inline std::string answerJsonDifference(const std::optional<AnswerJson> &a,
                                        const std::optional<AnswerJson> &b) {
    if (a.has_value() != b.has_value())
        return a ? "only the first read the text" : "only the second read the text";
    if (!a) return {};
    if (a->isObject != b->isObject) return "isObject";
    if (a->responseIsObject != b->responseIsObject) return "responseIsObject";
    if (a->wrongLogin != b->wrongLogin) return "wrongLogin";
    if (a->enabled != b->enabled) return "enabled";
    if (a->disabled != b->disabled) return "disabled";
    if (a->count != b->count) return "count";
    if (a->alertsIsArray != b->alertsIsArray) return "alertsIsArray";
    if (a->everyAlertAnObject != b->everyAlertAnObject) return "everyAlertAnObject";
    // Compared before the elements, so that the loop's index is within both lists.
    if (a->alerts.size() != b->alerts.size()) return "number of alerts";
    for (std::size_t i = 0; i < a->alerts.size(); ++i)
        if (a->alerts[i] != b->alerts[i]) return "alert " + std::to_string(i);
    return {};
}

} // namespace nubrela::testing
