/*
 * Compares AlertObject with the Json value it was made from, both when built directly and when
 * built through AlertListBuilder. The builder collects values by append and hands them over with
 * take, which leaves it empty for the next list. The later tests keep single alerts after their
 * list, their builder's contents or their neighbours are gone, since an alert must hold on to its
 * own text, also while several threads copy and drop alerts of the same list.
 */
#include "app/models/alert.h"
#include "app/models/alert_list_builder.h"
#include "app/models/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace nubrela {
namespace {

// Alerts of every shape a unit may send; each must read as the JSON value it was made from.
std::vector<Json> alertShapes() {
    Json escapes = Json::object();
    escapes["quote\"d"] = "a \"b\" \\ c\nd\te";
    // Control characters, which JSON text can carry only as escapes.
    escapes["ctl"] = std::string("\x01\x1f", 2);
    escapes["time"] = "2024-05-01 10:00:00";
    Json nested = Json::object();
    nested["id"] = Json::array({1, "two", Json::object({{"three", 3}}), Json::array()});
    // The string "}]," holds brackets inside quotes: a scan that counted brackets without minding
    // strings would end this member too early.
    nested["state"] = Json::object({{"a", Json::object({{"b", "}],"}})}, {"c", nullptr}});
    nested["device"] = "after the nesting";
    return {
        Json::object(),
        Json::object({{"id", "1"}, {"device", ""}, {"state", "on"}}),
        Json::object(
            {{"id", 7}, {"logType", -2.5}, {"device", true}, {"interface", nullptr}, {"state", false}}),
        Json::object(
            {{"device", "Sensore porta \u00e8 \u00ab\u00bb"}, {"state", "\u8b66\u62a5 \xf0\x9f\x94\xa5"}}),
        escapes,
        nested,
        Json::object({{"device", std::string(200'000, 'd')}, {"state", "long"}}),
    };
}

// Adds names that no shape has. "devic" and "devices" are one letter short of and beyond "device",
// so a comparison by prefix or without the length would show.
std::vector<std::string> namesOf(const Json &object) {
    std::vector<std::string> names{"missing", "", "devic", "devices"};
    for (const auto &[name, value] : object.items()) names.push_back(name);
    return names;
}

// The expected answers are computed from the Json value itself, so a new shape needs no results
// written beside it. Absent names are asked for too, and both sides must agree on those.
void expectReadsAs(const AlertObject &alert, const Json &value) {
    EXPECT_EQ(alert.compactText(), value.dump());
    EXPECT_EQ(alert.compactJson(), compactJson(value));
    EXPECT_EQ(alert.toJson(), value);
    for (const std::string &name : namesOf(value)) {
        EXPECT_EQ(alert.memberText(name), memberTextForm(value, name.c_str())) << "member " << name;
        EXPECT_EQ(alert.hasMember(name), value.contains(name)) << "member " << name;
    }
}

TEST(AlertRecord, ReadsEveryShapeAsTheJsonItWasMadeFrom) {
    for (const Json &shape : alertShapes()) {
        // Cut to 80 bytes because one shape carries a device text of 200,000 characters.
        SCOPED_TRACE(shape.dump().substr(0, 80));
        expectReadsAs(AlertObject(shape), shape);
        AlertListBuilder builder;
        builder.append(shape);
        const AlertList built = builder.take();
        // ASSERT rather than EXPECT: front() on an empty list would be undefined behaviour.
        ASSERT_EQ(built.size(), 1u);
        expectReadsAs(built.front(), shape);
    }
}

TEST(AlertRecord, EmptyObjectAndEmptyTexts) {
    const AlertObject none;
    EXPECT_EQ(none.compactText(), "{}");
    EXPECT_EQ(none, AlertObject(Json::object()));
    EXPECT_EQ(none.toJson(), Json::object());
    EXPECT_FALSE(none.memberText("id"));

    const AlertObject blank(Json::object({{"device", ""}, {"state", nullptr}}));
    // An empty text and null differ: "" gives an optional that holds an empty string, null gives
    // no value at all. hasMember is true for both, so it cannot stand in for a check of
    // memberText.
    EXPECT_EQ(blank.memberText("device"), QString());
    EXPECT_TRUE(blank.memberText("device").has_value());
    EXPECT_FALSE(blank.memberText("state")) << "null reads as no text";
    EXPECT_TRUE(blank.hasMember("state"));
}

// Many alerts share their blocks; a long one amid them gets its own; every one keeps its own text
// and its place, also once the list that made them is gone.
TEST(AlertRecord, ManyAlertsSharingBlocksEachKeepTheirOwnText) {
    std::vector<Json> values;
    for (int i = 0; i < 5000; ++i) {
        // Lengths run from 0 to 96 and letters from a to z, so neighbours differ: alert 100 has
        // the device "www" (100 % 97 = 3, 100 % 26 = 22). Alert 2500 has a device text of
        // kChunkBytes, which the JSON around it makes longer than a chunk.
        const std::size_t length = i == 2500 ? AlertListBuilder::kChunkBytes : std::size_t(i % 97);
        values.push_back(Json::object({{"id", i}, {"device", std::string(length, char('a' + i % 26))}}));
    }
    AlertListBuilder builder;
    for (const Json &value : values) builder.append(value);
    EXPECT_EQ(builder.size(), values.size());
    AlertList kept;
    {
        const AlertList built = builder.take();
        ASSERT_EQ(built.size(), values.size());
        // Keeps alerts 0, 7, 14 up to 4998, then the last one, 4999; the rest go with the list at
        // the end of this scope.
        for (std::size_t i = 0; i < built.size(); i += 7) kept.push_back(built[i]);
        kept.push_back(built.back());
    }
    EXPECT_EQ(builder.size(), 0u);
    EXPECT_TRUE(builder.take().empty());
    // kept[k] came from values[k * 7], except the last element: its index, 715, would give 5005,
    // past the end of values. It is compared on its own below.
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) ASSERT_EQ(kept[k].compactText(), values[k * 7].dump());
    EXPECT_EQ(kept.back().compactText(), values.back().dump());
}

TEST(AlertRecord, ClearedBuilderStartsOverAndItsListsStayIntact) {
    AlertListBuilder builder;
    builder.append(Json::object({{"id", "first"}}));
    const QList<AlertObject> first = builder.takeList();
    builder.append(Json::object({{"id", "dropped"}}));
    // Drops what was appended since the last take. The list already handed out must not change
    // when the builder is filled again.
    builder.clear();
    builder.append(Json::object({{"id", "second"}}));
    const AlertList second = builder.take();
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first.front().memberText("id"), QStringLiteral("first"));
    EXPECT_EQ(second.front().memberText("id"), QStringLiteral("second"));
}

TEST(AlertRecord, CopiesMovesAndAssignmentsShareTheTextSafely) {
    AlertListBuilder builder;
    builder.append(Json::object({{"id", "a"}}));
    builder.append(Json::object({{"id", "b"}}));
    AlertList alerts = builder.take();
    AlertObject copy = alerts[0];
    AlertObject moved = std::move(alerts[1]);
    EXPECT_EQ(alerts[1].compactText(), "{}") << "moved from: the empty object";
    // An assignment that let go of the old text before taking the new one would lose it here.
    copy = copy; // NOLINT: assigning an alert to itself keeps it
    // Replaces the "a" that copy was made from, then moved gives up "b" and the list is cleared;
    // copy and moved must still read their own texts.
    alerts[0] = moved;
    moved = AlertObject(Json::object({{"id", "c"}}));
    alerts.clear();
    EXPECT_EQ(copy.memberText("id"), QStringLiteral("a"));
    EXPECT_EQ(moved.memberText("id"), QStringLiteral("c"));
}

// Threads copy, read and drop alerts of the same blocks while the list that made them goes.
TEST(AlertRecord, AlertsOfOneBlockLiveAndDieOnSeveralThreads) {
    AlertListBuilder builder;
    for (int i = 0; i < 2000; ++i)
        builder.append(Json::object({{"id", i}, {"device", "d" + std::to_string(i)}}));
    AlertList alerts = builder.take();
    std::vector<std::thread> readers;
    // One slot for each thread, so the counts need no lock. The vector has its full size before
    // the threads start, so the references into it stay valid.
    std::vector<int> wrongCounts(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The captured list is copied on this thread, before clear() below runs. The lambda is
        // mutable because each round assigns to copies.
        readers.emplace_back([copies = alerts, &wrong = wrongCounts[std::size_t(t)]]() mutable {
            for (int round = 0; round < 20; ++round) {
                AlertList again = copies;
                for (std::size_t i = 0; i < again.size(); ++i)
                    if (again[i].memberText("id") != QString::number(i)) ++wrong;
                // Drops the previous list while the other threads copy and drop alerts of the same
                // blocks.
                copies = std::move(again);
            }
        });
    }
    alerts.clear();
    // The counts may be read only after every thread has been joined; reading them earlier would
    // be a data race.
    for (std::thread &reader : readers) reader.join();
    for (int wrong : wrongCounts) EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace nubrela
