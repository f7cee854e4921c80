/*
 * Builds message bodies with the room's own encoder, runs them with a topic through the decoder
 * from roomMessageDecoder, and unwraps the outcome with receivedRoomMessage. A null pointer from
 * that last step means the message was dropped, so the tests look at the pointer before its
 * fields. The helpers take the unit id as an argument, which lets a case pair a sound body with
 * the wrong topic and so fail for one reason only. The last test ties sending to receiving: what
 * room_sets::reportParts splits must be accepted by the same decoder.
 */
#include "app/controlroom/received_room_message.h"
#include "app/controlroom/room_sets.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace room_messages;
using Kind = room_topics::Parsed::Kind;

const QString kRoom = QStringLiteral("room-1");
const QString kUnit = QStringLiteral("u-1");

// The signatures differ only in their last field, so numbered(3) ends in 0, 1 and 2 and holds no
// repeats. Reading drops repeats, so a list that held some would not come back equal to what was
// sent.
AlertSignatureSet numbered(qsizetype count) {
    AlertSignatureSet signatures;
    for (qsizetype i = 0; i < count; ++i)
        signatures.append(QStringLiteral("1|log|device||ALLARME|%1").arg(i));
    return signatures;
}

// Serves both the markRead and the readSet topic: the body has the same shape for both, and the
// topic alone decides which it is.
QByteArray readBody(const QString &unitId, const AlertSignatureSet &signatures) {
    return encode(ReadSignatures{unitId, signatures, QStringLiteral("desk-a")});
}

QByteArray statusBody(const QString &unitId) {
    return encode(UnitStatus{
        unitId, QStringLiteral("Pompe"), ConfigMonitorStatus::ok, {}, QDateTime::currentDateTimeUtc(), {}});
}

// The signature is left empty because decoding works it out from the alert, whatever the sender
// wrote.
QByteArray alertBody(const QString &unitId) {
    return encode(NewAlert{unitId, {}, QDateTime::currentDateTimeUtc(), {}, Json::parse(R"({"id":7})")});
}

// What reaches the owner's thread of each message a room's topics may carry: only bodies that
// read, name the unit of their topic and stay within the bounds, and the clearing of a retained
// message. Everything else stays on the network thread.
TEST(ReceivedRoomMessage, OnlyReadableBoundedBodiesOfTheTopicsUnitReachTheOwnersThread) {
    // The decoder is bound to kRoom, so the last case, a sound status under room-2, is dropped for
    // its topic alone.
    const MqttConnection::Decoder decode = roomMessageDecoder(kRoom);
    const QString status = room_topics::unitStatus(kRoom, kUnit);
    const QString alerts = room_topics::unitAlerts(kRoom, kUnit);
    const QString markRead = room_topics::unitMarkRead(kRoom, kUnit);
    const QString readSet = room_topics::unitReadSet(kRoom, kUnit);
    struct Case {
        const char *name;
        QString topic;
        QByteArray body;
        // True also where the message carries no content: an empty body clears a retained status,
        // and an unreadable presence still has to be passed on.
        bool delivered;
    };
    // clang-format off
    const QList<Case> cases = {
        {"a status of the unit",                         status,   statusBody(kUnit),                                   true},
        {"a status naming another unit",                 status,   statusBody(QStringLiteral("u-2")),                   false},
        {"a status that does not read",                  status,   "{\"v\":1}",                                         false},
        {"a cleared status",                             status,   {},                                                  true},
        {"an alert of the unit",                         alerts,   alertBody(kUnit),                                    true},
        {"an alert naming another unit",                 alerts,   alertBody(QStringLiteral("u-2")),                    false},
        {"a report of as many signatures as kept",       markRead, readBody(kUnit, numbered(room_sets::kept)),          true},
        {"a report of one more than kept",               markRead, readBody(kUnit, numbered(room_sets::kept + 1)),      false},
        {"a report of 100,000 signatures",               markRead, readBody(kUnit, numbered(100'000)),                  false},
        {"a report naming another unit",                 markRead, readBody(QStringLiteral("u-2"), numbered(1)),        false},
        {"a read set of one more than kept",             readSet,  readBody(kUnit, numbered(room_sets::kept + 1)),      false},
        {"a read set of the unit",                       readSet,  readBody(kUnit, numbered(3)),                        true},
        {"a presence that does not read: nobody watches", room_topics::watcher(kRoom), "{{",                             true},
        {"a topic of another room",                      room_topics::unitStatus(QStringLiteral("room-2"), kUnit), statusBody(kUnit), false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<const ReceivedRoomMessage> message =
            receivedRoomMessage(decode(c.topic, c.body, /*retained=*/true));
        EXPECT_EQ(bool(message), c.delivered);
        // A dropped message is null and has no fields to check. If it was dropped wrongly, the
        // expectation above has already recorded that, and the remaining cases still run.
        if (!message) continue;
        EXPECT_TRUE(message->retained);
        // Only an empty body counts as clearing. The unreadable presence has a body of two
        // characters, so it arrives with cleared false.
        EXPECT_EQ(message->cleared, c.body.isEmpty());
        // The watcher topic is built from the room alone, so there is no unit id to compare.
        if (message->about.kind != Kind::watcher) {
            EXPECT_EQ(message->about.unitId, kUnit);
        }
    }
    // An unreadable presence is delivered without one; any other value is not a room message.
    EXPECT_FALSE(receivedRoomMessage(decode(room_topics::watcher(kRoom), "{{", false))->presence);
    EXPECT_FALSE(receivedRoomMessage(QVariant(QStringLiteral("text"))));
}

// The body lists 0, 1, 2, 0, 1, 2 and has to read back as 0, 1, 2.
TEST(ReceivedRoomMessage, AReportKeepsItsSignaturesDistinctAndInOrder) {
    const AlertSignatureSet signatures = numbered(3);
    const std::shared_ptr<const ReceivedRoomMessage> message = receivedRoomMessage(roomMessageDecoder(kRoom)(
        room_topics::unitMarkRead(kRoom, kUnit), readBody(kUnit, signatures + signatures), false));
    ASSERT_TRUE(message && message->read);
    EXPECT_EQ(message->about.kind, Kind::markRead);
    EXPECT_EQ(message->read->signatures, signatures);
    EXPECT_EQ(message->read->desk, QStringLiteral("desk-a"));
}

// A desk's reads go out in reports the room takes: none longer than it keeps, nothing lost.
TEST(ReceivedRoomMessage, ADesksReadsGoOutInReportsNoLongerThanTheRoomTakes) {
    // The counts sit at the edges: kept fits in one report, kept + 1 needs a second, and 3 * kept
    // + 7 needs at least four. A count of zero must give no part, since an empty one would fail
    // the first check in the loop.
    for (const qsizetype count :
         {qsizetype(0), qsizetype(1), room_sets::kept, room_sets::kept + 1, 3 * room_sets::kept + 7}) {
        SCOPED_TRACE(count);
        const AlertSignatureSet signatures = numbered(count);
        AlertSignatureSet joined;
        for (const AlertSignatureSet &part : room_sets::reportParts(signatures)) {
            EXPECT_FALSE(part.isEmpty());
            EXPECT_LE(part.size(), room_sets::kept);
            ASSERT_TRUE(receivedRoomMessage(roomMessageDecoder(kRoom)(room_topics::unitMarkRead(kRoom, kUnit),
                                                                      readBody(kUnit, part), false)));
            joined += part;
        }
        // Joining the parts in the order they came and comparing whole lists catches a lost, a
        // repeated and a reordered signature alike.
        EXPECT_EQ(joined, signatures);
    }
}

} // namespace
} // namespace nubrela
