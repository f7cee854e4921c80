/*
 * Encodes and decodes the bodies of room messages and parses room topics, checking what survives
 * the trip and what is refused. A decoder answers a refused body with an empty optional, so the
 * tests assert on the optional before they look inside. Round trips start from values built here,
 * while refusals and forged fields start from raw JSON text. Signatures link several tests: they
 * are computed from the alert itself, for a single alert as well as inside a unit's unread set.
 * The topic tests send built topics through parse, then give it handwritten near misses.
 */
#include "app/controlroom/room_messages.h"
#include "app/controlroom/room_topics.h"
#include "app/models/json_text.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace room_messages;

TEST(RoomMessages, EachBodyReadsBackAsItWasWritten) {
    // The milliseconds matter: a body that kept whole seconds only would lose the .678 and fail
    // the comparison of since below.
    const QDateTime since =
        QDateTime::fromString(QStringLiteral("2026-01-02T03:04:05.678Z"), Qt::ISODateWithMs);
    // The last member, lastGoodAt, is left invalid. It has to come back invalid too, not as some
    // default time.
    const UnitStatus status{QStringLiteral("u-1"),
                            QStringLiteral("Pompe"),
                            ConfigMonitorStatus::unreachable,
                            UnitFailure{UnitFailureKind::httpStatus, 503},
                            since,
                            {}};
    const std::optional<UnitStatus> read = decodeStatus(encode(status));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->unitId, status.unitId);
    EXPECT_EQ(read->name, status.name);
    EXPECT_EQ(read->status, status.status);
    EXPECT_EQ(read->failure, status.failure);
    EXPECT_EQ(read->since, since);
    EXPECT_FALSE(read->lastGoodAt.isValid());

    // The extra member holds an array, so the alert must travel as JSON with its nested values,
    // not as a fixed set of text fields.
    const AlertObject alert = Json::parse(R"({"id":7,"device":"Sensore","state":"ALLARME","extra":[1,2]})");
    const std::optional<NewAlert> taken =
        decodeAlert(encode(NewAlert{QStringLiteral("u-1"), {}, since, {}, alert}));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->alert, alert); // member for member, in the unit's order
    EXPECT_EQ(taken->signature, alertSignature(alert));

    // The desk is left empty here, and that alone must not get the report refused.
    const std::optional<ReadSignatures> read2 = decodeRead(
        encode(ReadSignatures{QStringLiteral("u-1"), {QStringLiteral("a"), QStringLiteral("b")}, {}}));
    ASSERT_TRUE(read2);
    EXPECT_EQ(read2->signatures, (AlertSignatureSet{QStringLiteral("a"), QStringLiteral("b")}));

    const std::optional<WatcherPresence> presence =
        decodePresence(encode(WatcherPresence{true, since, 10'000}));
    ASSERT_TRUE(presence);
    EXPECT_TRUE(presence->online);
    EXPECT_EQ(presence->pollIntervalMs, 10'000);
}

// The status rows are refused for different reasons, and the trace names the row that fails. The
// version has to be the number 1: both 2 and the text "1" are turned away.
TEST(RoomMessages, AnyBodyThatIsNotAVersionOneBodyIsRefused) {
    struct Case {
        const char *name;
        const char *body;
    };
    // clang-format off
    const Case statuses[] = {
        {"empty",            ""},
        {"not JSON",         "<html>"},
        {"an array",         R"([1])"},
        {"no version",       R"({"id":"u","status":"ok"})"},
        {"version 2",        R"({"v":2,"id":"u","status":"ok"})"},
        {"version as text",  R"({"v":"1","id":"u","status":"ok"})"},
        {"unknown status",   R"({"v":1,"id":"u","status":"green"})"},
        {"id not text",      R"({"v":1,"id":5,"status":"ok"})"},
        {"since not a time", R"({"v":1,"id":"u","status":"ok","since":"yesterday"})"},
    };
    // clang-format on
    for (const Case &c : statuses) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeStatus(QByteArray(c.body)));
    }
    EXPECT_FALSE(decodeAlert(R"({"v":1,"id":"u","alert":"not an object"})"));
    EXPECT_FALSE(decodeAlert(R"({"v":1,"id":"u"})"));
    // An element of the wrong type refuses the whole report. The result is no value at all, not a
    // report with an empty list.
    EXPECT_FALSE(decodeRead(R"({"v":1,"id":"u","signatures":[1]})"));
    EXPECT_FALSE(decodeRead(R"({"v":1,"id":"u","signatures":"a"})"));
    // A presence needs a state it knows. An unknown or absent one is refused instead of being read
    // as offline.
    EXPECT_FALSE(decodePresence(R"({"v":1,"state":"maybe"})"));
    EXPECT_FALSE(decodePresence(R"({"v":1})"));
}

// The body claims the signature "forged" beside an alert with id 1 and device D. The expected
// value is computed from the decoded alert, so the claim has no effect.
TEST(RoomMessages, AnAlertsSignatureIsWorkedOutFromTheAlertNotTakenFromTheSender) {
    const std::optional<NewAlert> alert =
        decodeAlert(R"({"v":1,"id":"u","signature":"forged","alert":{"id":1,"device":"D"}})");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->signature, alertSignature(alert->alert));
}

// unreadEntryFor adds members for the unit's id and name, and alertOfUnreadEntry is given the same
// id and name to take them off again. The two calls must therefore agree on both values.
TEST(RoomMessages, TheAlertAsSentLosesOnlyTheMembersThisProgramPutInFront) {
    const AlertObject ours =
        unreadEntryFor(QStringLiteral("u-1"), QStringLiteral("Pompe"), Json::parse(R"({"id":1})"));
    EXPECT_EQ(alertOfUnreadEntry(ours, QStringLiteral("u-1"), QStringLiteral("Pompe")),
              Json::parse(R"({"id":1})"));
    // The unit's own "systemName" stays: it is part of what the unit sent.
    const AlertObject own = unreadEntryFor(QStringLiteral("u-1"), QStringLiteral("Pompe"),
                                           Json::parse(R"({"id":1,"systemName":"Own"})"));
    // The unit sent id first, yet the expected text has systemName in front: what is kept is the
    // unit's value "Own", not the place the member had.
    EXPECT_EQ(alertOfUnreadEntry(own, QStringLiteral("u-1"), QStringLiteral("Pompe")),
              Json::parse(R"({"systemName":"Own","id":1})"));
}

TEST(RoomMessages, AUnitsUnreadSetKeepsTheNewestWithinItsBoundsAndReadsBackEachAlertOnce) {
    UnitUnread unread{QStringLiteral("u"), QStringLiteral("Pompe"), {}};
    // The ids run from 0 to unreadKept + 49, oldest first, so the encoded set has to shed exactly
    // the 50 oldest, ids 0 to 49.
    for (int i = 0; i < unreadKept + 50; ++i) {
        const AlertObject alert = Json::parse(R"({"id":)" + std::to_string(i) + "}");
        unread.alerts.push_back(NewAlert{unread.unitId, unread.name, {}, alertSignature(alert), alert});
    }
    const std::optional<UnitUnread> back = decodeUnread(encode(unread));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->unitId, QStringLiteral("u"));
    ASSERT_EQ(qsizetype(back->alerts.size()), unreadKept);
    EXPECT_EQ(back->alerts.front().alert, Json::parse(R"({"id":50})"));
    // The last id is unreadKept + 49, and 249 fits a bound of 200. A change to that constant needs
    // a new number here, while the front stays at 50.
    EXPECT_EQ(back->alerts.back().alert, Json::parse(R"({"id":249})"));
    EXPECT_EQ(back->alerts.back().name, QStringLiteral("Pompe"));

    // Large alerts: no more than the byte bound, the newest kept.
    UnitUnread large{QStringLiteral("u"), {}, {}};
    // Twenty alerts are far below unreadKept, so any cut made here comes from the byte bound. The
    // device texts alone add up to 2,000,000 bytes.
    for (int i = 0; i < 20; ++i) {
        const AlertObject alert = Json{{"id", i}, {"device", std::string(100'000, 'x')}};
        large.alerts.push_back(NewAlert{large.unitId, {}, {}, alertSignature(alert), alert});
    }
    const QByteArray body = encode(large);
    EXPECT_LE(body.size(), unreadMaxBytes + 200);
    const std::optional<UnitUnread> kept = decodeUnread(body);
    ASSERT_TRUE(kept);
    // The byte bound must not empty the set, and back() on an empty list is undefined, so the test
    // stops here if nothing was kept.
    ASSERT_FALSE(kept->alerts.empty());
    EXPECT_EQ(kept->alerts.back().alert.memberText("id"), QStringLiteral("19"));

    // clang-format off
    const std::pair<const char *, const char *> refused[] = {
        {"no alerts",            R"({"v":1,"id":"u"})"},
        {"alerts not a list",    R"({"v":1,"id":"u","alerts":{}})"},
        {"an entry not object",  R"({"v":1,"id":"u","alerts":[1]})"},
        {"an alert not object",  R"({"v":1,"id":"u","alerts":[{"alert":"x"}]})"},
        {"a time that is not",   R"({"v":1,"id":"u","alerts":[{"alert":{},"receivedAt":"soon"}]})"},
        {"another version",      R"({"v":2,"id":"u","alerts":[]})"},
    };
    // clang-format on
    for (const auto &[name, text] : refused) {
        SCOPED_TRACE(name);
        // Rows with one bad entry expect a refusal of the whole set, not a set with that entry
        // left out.
        EXPECT_FALSE(decodeUnread(QByteArray(text)));
    }
    // The same alert twice, under forged signatures: once, with its own signature.
    const std::optional<UnitUnread> twice = decodeUnread(
        R"({"v":1,"id":"u","alerts":[{"signature":"x","alert":{"id":1}},{"signature":"y","alert":{"id":1}}]})");
    ASSERT_TRUE(twice);
    // The claimed signatures "x" and "y" differ while the alerts are equal, so a count of one
    // shows that repeats are judged by the computed signature.
    ASSERT_EQ(twice->alerts.size(), 1u);
    EXPECT_EQ(twice->alerts[0].signature, alertSignature(Json::parse(R"({"id":1})")));
}

// MQTT splits topics at a slash and reads + and # as wildcards in subscriptions, so a name holding
// one could reach beyond its own level. An inner space is allowed. The text of 201 characters is
// plain x, so only its length can refuse it.
TEST(RoomTopics, ATopicLevelHoldsNoSeparatorWildcardOrControlCharacter) {
    // clang-format off
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("main"), true},
        {QStringLiteral("sala 2"), true},
        {QStringLiteral("3f2c8a9e-1b4d-4c7a-9e2f-0a1b2c3d4e5f"), true},
        {QString(), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("+"), false},
        {QStringLiteral("#"), false},
        {QStringLiteral("a\nb"), false},
        {QString(201, QLatin1Char('x')), false},
    };
    // clang-format on
    for (const auto &[text, ok] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(room_topics::isTopicLevel(text), ok);
    }
}

TEST(RoomTopics, ReceivedTopicsAreReadOnlyWhenTheyAreTheRoomsOwn) {
    using Kind = room_topics::Parsed::Kind;
    const QString room = QStringLiteral("r");
    EXPECT_EQ(room_topics::parse(room, room_topics::watcher(room))->kind, Kind::watcher);
    const auto status = room_topics::parse(room, room_topics::unitStatus(room, QStringLiteral("u")));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, Kind::status);
    EXPECT_EQ(status->unitId, QStringLiteral("u"));
    EXPECT_EQ(room_topics::parse(room, room_topics::unitAlerts(room, QStringLiteral("u")))->kind,
              Kind::alert);
    EXPECT_EQ(room_topics::parse(room, room_topics::unitReadSet(room, QStringLiteral("u")))->kind,
              Kind::readSet);
    EXPECT_EQ(room_topics::parse(room, room_topics::unitMarkRead(room, QStringLiteral("u")))->kind,
              Kind::markRead);
    EXPECT_EQ(room_topics::parse(room, room_topics::unitUnread(room, QStringLiteral("u")))->kind,
              Kind::unread);
    EXPECT_EQ(room_topics::parse(room, room_topics::unitSeen(room, QStringLiteral("u")))->kind, Kind::seen);
    // For a watcher's own topics the id lands in watcherId, where unit topics fill unitId.
    const auto presence = room_topics::parse(room, room_topics::watcherPresence(room, QStringLiteral("w-1")));
    ASSERT_TRUE(presence);
    EXPECT_EQ(presence->kind, Kind::watcherPresence);
    EXPECT_EQ(presence->watcherId, QStringLiteral("w-1"));
    EXPECT_EQ(room_topics::parse(room, room_topics::watcherSync(room, QStringLiteral("w-1")))->kind,
              Kind::watcherSync);
    // Each of these topics misses in one respect: an unknown last level, a watchers topic that
    // names no watcher, another room, a level too many after status, an unknown unit topic, and
    // version v2.
    EXPECT_FALSE(room_topics::parse(room, QStringLiteral("nubrela/v1/r/watchers/w-1/other")));
    EXPECT_FALSE(room_topics::parse(room, QStringLiteral("nubrela/v1/r/watchers")));
    EXPECT_FALSE(room_topics::parse(room, QStringLiteral("nubrela/v1/other/watcher")));
    EXPECT_FALSE(room_topics::parse(room, QStringLiteral("nubrela/v1/r/units/u/status/x")));
    EXPECT_FALSE(room_topics::parse(room, QStringLiteral("nubrela/v1/r/units/u/unknown")));
    EXPECT_FALSE(room_topics::parse(room, QStringLiteral("nubrela/v2/r/watcher")));
}

} // namespace
} // namespace nubrela
