/*
 * Holds the event reader to the bounded reader: given the same text and limits, both must accept
 * or both refuse. The first test also rebuilds a value from the events with readThroughEvents and
 * compares it with the one readBoundedJson returns. The second checks both readers against a table
 * of expected verdicts at the edge of each limit. A change in what one reader accepts therefore
 * has to be made in the other as well.
 */
#include "app/models/bounded_json_reader.h"
#include "app/models/json_event_reader.h"

#include "tests/support/hostile_json.h"
#include "tests/support/tree_json_reading.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace nubrela::testing;

// Small limits, so that every one is reached by a short text.
JsonLimits smallLimits() {
    // The texts below lie on both sides of these: four nested arrays and then five, three elements
    // and then four, three distinct members and then four.
    JsonLimits limits;
    limits.maxDepth = 4;
    limits.maxMembers = 3;
    limits.maxElements = 3;
    limits.maxBytes = 200;
    return limits;
}

// Texts of every kind the readers must agree on: values, malformed texts, and strings of every
// escape, valid and not, which a long-string reading checks itself.
std::vector<QByteArray> texts() {
    // Longer than the 200 bytes of smallLimits(), so the strings built from it go past that size
    // limit there.
    const QByteArray longText(300, 'y');
    return {
        R"({"b":1,"a":[true,null,-2,3.5,"x"],"c":{"d":{}}})",
        R"({"a":1,"b":2,"a":3})",
        R"({"a":1,"b":2,"c":3,"a":4})", // a repeated member past the width is still one member
        R"({"a":1,"b":2,"c":3,"d":4})",
        "[1,2,3]",
        "[1,2,3,4]",
        "[[[[]]]]",
        "[[[[[]]]]]",
        "{\"a\":{\"b\":{\"c\":[]}}}",
        "{\"a\":{\"b\":{\"c\":[[]]}}}",
        "\xEF\xBB\xBF[1]", // a byte order mark
        "  \"text\"  ",
        "18446744073709551615",
        "-0",
        "[1.0,1e2,0.5,1e-400]",
        "",
        "[1,2",
        "[1,]",
        "{\"a\"}",
        "nul",
        "1 2",
        "{\"a\":1e999}",
        "[1\"a\"]",
        "[\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"]",
        R"(["\u0041\u00e8\u20AC\ud83d\ude00\u0000"])",
        R"({"\u0061":1,"a":2})", // the same name written two ways
        R"(["\ud83d"])",
        R"(["\ud83dx"])",
        R"(["\ud83d\u0041"])",
        R"(["\ude00"])",
        R"(["\u00G0"])",
        R"(["\u00e"])",
        R"(["\x"])",
        "[\"a\x01\"]",
        "[\"a\x7f\"]",
        "[\"\xC3\xA8\xE2\x82\xAC\xF0\x9F\x98\x80\"]",
        "[\"\xC3\"]",
        "[\"\xC0\x80\"]",
        "[\"\xE0\x80\x80\"]",
        "[\"\xED\xA0\x80\"]",
        "[\"\xF4\x90\x80\x80\"]",
        "[\"\xF8\"]",
        "[\"\xFF\"]",
        "[\"abc",
        "[\"abc\\",
        "[\"abc\\\"]",
        "{\"" + longText + "\":\"" + longText + "\\n\"}",
        "[\"" + longText + "\x01\"]",
        "[\"" + longText + "\\q\"]",
        "[\"" + longText + "\xC3\"]",
        "[\"" + longText + "\"",
        "[\"" + longText + "\"]" + " ",
        "[\"" + longText + "\"] x",
    };
}

TEST(JsonEventReader, GivesTheVerdictAndTheValueOfTheBoundedReaderForEveryText) {
    for (const JsonLimits &limits : {JsonLimits::received(), smallLimits()}) {
        // Low thresholds beside the usual one let the short escape and UTF-8 texts meet the
        // long-string reading too. The outcome must not depend on where the threshold lies.
        for (const std::size_t longStringBytes : {std::size_t{0}, std::size_t{2}, kLongJsonStringBytes}) {
            for (const QByteArray &text : texts()) {
                SCOPED_TRACE(text.left(80).toStdString() + " / long from " + std::to_string(longStringBytes) +
                             " / depth " + std::to_string(limits.maxDepth));
                const auto own = readBoundedJson(text, limits);
                const auto events = readThroughEvents(text, limits, longStringBytes);
                // The verdicts are compared first, and a difference ends the test, so events is
                // not dereferenced when it holds no value. Comparing dump() is stricter than
                // comparing values: 1 and 1.0 are equal as Json numbers but differ as text.
                ASSERT_EQ(events.has_value(), own.has_value());
                if (own) EXPECT_EQ(events->dump(), own->dump());
            }
        }
    }
}

TEST(JsonEventReader, EachLimitHoldsAsInTheBoundedReader) {
    const JsonLimits limits = JsonLimits::received();
    // The brackets take the 2 bytes left free, which brings the text to exactly maxBytes. The case
    // that adds a space shows that whitespace after the value counts towards the size as well.
    const QByteArray fullText = "[" + paddingString(limits.maxBytes - 2, 0) + "]";
    struct Case {
        const char *name;
        QByteArray text;
        bool accepted;
    };
    // clang-format off
    const Case cases[] = {
        {"depth at the limit",        nestedArrays(limits.maxDepth), true},
        {"one level more",            nestedArrays(limits.maxDepth + 1), false},
        {"deep enough to end a recursive reader", nestedArrays(100'000), false},
        {"members at the limit",      "{" + numberedMembers(limits.maxMembers) + "}", true},
        {"one member more",           "{" + numberedMembers(limits.maxMembers + 1) + "}", false},
        {"a repeated member is one member", "{" + numberedMembers(limits.maxMembers) + ",\"m0\":1}", true},
        {"elements at the limit",     "[" + repeatedElements(limits.maxElements, "0") + "]", true},
        {"one element more",          "[" + repeatedElements(limits.maxElements + 1, "0") + "]", false},
        {"text at the size limit, one long string", fullText, true},
        {"one byte more",             fullText + " ", false},
    };
    // clang-format on
    struct Counter final : JsonEventSink {
        // Ignores every event, as only the return value of readJsonEvents matters here. Having no
        // state, one sink can serve all the cases.
        void key(const JsonString &) override {}
        void string(const JsonString &) override {}
        void scalar(const Json &) override {}
        void openObject() override {}
        void openArray() override {}
        void close() override {}
    } sink;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both readers are held to the written verdict, not just to each other, so a mistake they
        // share would still fail.
        EXPECT_EQ(readJsonEvents(c.text, limits, sink), c.accepted);
        EXPECT_EQ(readBoundedJson(c.text, limits).has_value(), c.accepted);
    }
}

} // namespace
} // namespace nubrela
