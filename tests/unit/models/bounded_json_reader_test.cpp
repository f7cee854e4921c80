/*
 * Checks the JSON reader that enforces limits on depth, members, elements and size. Each limit is
 * tried at its exact value and one past it, results are compared with those of the library's own
 * parser, and malformed input must be refused. The last test covers the looser limits for stored
 * texts, through parseJson and the configuration decoder.
 */
#include "app/models/bounded_json_reader.h"
#include "app/models/configuration.h"
#include "app/models/json_text.h"

#include "tests/support/hostile_json.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace nubrela::testing;

// Inputs are built from the limits themselves, so the rows stay on the boundary when a limit
// changes. An enclosing object uses up one level, so it may hold only maxDepth - 1 nested arrays.
// A trailing space counts towards the size, and a repeated name does not count as a new member.
TEST(BoundedJsonReader, EachLimitHoldsJustOverAndNotJustUnder) {
    const JsonLimits limits = JsonLimits::received();
    struct Case {
        const char *name;
        QByteArray text;
        bool accepted;
    };
    // The two brackets take two bytes, which leaves maxBytes - 2 for the padding.
    const QByteArray fullText = "[" + paddingString(limits.maxBytes - 2, 0) + "]";
    // clang-format off
    const Case cases[] = {
        {"depth at the limit",        nestedArrays(limits.maxDepth), true},
        {"one level more",            nestedArrays(limits.maxDepth + 1), false},
        {"deep enough to end a recursive reader", nestedArrays(100'000), false},
        {"an object inside the depth", "{\"a\":" + nestedArrays(limits.maxDepth - 1) + "}", true},
        {"an object one level over",   "{\"a\":" + nestedArrays(limits.maxDepth) + "}", false},
        {"members at the limit",      "{" + numberedMembers(limits.maxMembers) + "}", true},
        {"one member more",           "{" + numberedMembers(limits.maxMembers + 1) + "}", false},
        {"a repeated member is one member", "{" + numberedMembers(limits.maxMembers) + ",\"m0\":1}", true},
        {"elements at the limit",     "[" + repeatedElements(limits.maxElements, "0") + "]", true},
        {"one element more",          "[" + repeatedElements(limits.maxElements + 1, "0") + "]", false},
        {"text at the size limit",    fullText, true},
        {"one byte more",             fullText + " ", false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBoundedJson(c.text, limits).has_value(), c.accepted);
    }
}

TEST(BoundedJsonReader, GivesWhatTheLibrarysOwnParserGives) {
    const char *texts[] = {
        R"({"b":1,"a":[true,null,-2,3.5,"x"],"c":{"d":{}}})",
        R"({"a":1,"b":2,"a":3})", // a repeated member keeps its place and takes the last value
        "  \"text\"  ",
        "18446744073709551615",
        "-9223372036854775808",
        "[1.0,1e2,0.5]",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const auto read = readBoundedJson(QByteArrayView(text), JsonLimits::received());
        ASSERT_TRUE(read);
        const Json own = Json::parse(text);
        EXPECT_EQ(*read, own);
        // The dumped text also tells a float 1.0 from an integer 1.
        EXPECT_EQ(read->dump(), own.dump()); // member order too
    }
    // A repeated member past the point where an object is looked up by its hash index.
    const QByteArray wide = "{" + numberedMembers(40) + ",\"m3\":7,\"m39\":8,\"z\":9}";
    // The 40 members are followed by new values for m3 and m39, which must stay in their old
    // places, and by a new z at the end.
    const auto read = readBoundedJson(wide, JsonLimits::received());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->dump(), Json::parse(wide.toStdString()).dump());
}

// Covers truncated input, a trailing comma, a second value after the first, a number too large for
// a double, invalid UTF-8 and a comment.
TEST(BoundedJsonReader, RefusesWhatIsNotOneWholeValue) {
    const char *texts[] = {"",    "[1,2",          "[1,]",       "{\"a\"}", "nul",
                           "1 2", "{\"a\":1e999}", "[\"\xff\"]", "// x\n1"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(readBoundedJson(QByteArrayView(text), JsonLimits::received()));
    }
}

TEST(BoundedJsonReader, StoredTextsKeepTheirDepthAndWidthLimitsButNotTheirLength) {
    const JsonLimits stored = JsonLimits::storedText();
    // One element more than received texts may have. The same list passes without a limits
    // argument and fails with the received limits.
    const QByteArray longList = "[" + repeatedElements(JsonLimits::received().maxElements + 1, "{}") + "]";
    EXPECT_TRUE(parseJson(longList));
    EXPECT_FALSE(parseJson(longList, JsonLimits::received()));
    EXPECT_FALSE(parseJson(nestedArrays(stored.maxDepth + 1)));
    EXPECT_FALSE(parseJson(QString::fromLatin1("{" + numberedMembers(stored.maxMembers + 1) + "}")));
    // The list of records in the secure store is read by the same rules.
    EXPECT_FALSE(decodeConfigurations(QString::fromLatin1(nestedArrays(100'000))));
}

} // namespace
} // namespace nubrela
