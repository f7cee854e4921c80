#include "room_fixture.h"

#include "app/controlroom/room_messages.h"
#include "app/controlroom/room_sets.h"
#include "app/monitoring/alert_signature.h"
#include "tests/support/hostile_json.h"
#include "watch/stall_probe.h"

#include <atomic>
#include <thread>

namespace nubrela::testing {
namespace {

constexpr auto kHostileWaitLimit = 30s;
// The longest an event loop may be held up by what others publish.
constexpr auto kLongestStall = 50ms;

// The longest stall the watcher printed when it stopped.
std::optional<int> watcherBusyStallMs(const QByteArray &errors) {
    const QByteArray marker = "longest stall of the event loop: busy ";
    const qsizetype at = errors.lastIndexOf(marker);
    if (at < 0) return std::nullopt;
    const QByteArray rest = errors.mid(at + marker.size());
    bool ok = false;
    const int ms = rest.left(rest.indexOf(' ')).toInt(&ok);
    return ok ? std::optional<int>(ms) : std::nullopt;
}

QByteArray markReadBody(const QString &unitId, const QStringList &signatures) {
    return room_messages::encode(
        room_messages::ReadSignatures{unitId, signatures, QStringLiteral("desk-evil")});
}

QStringList forged(int count, const QString &prefix = QStringLiteral("9|x|Forged|i|ALLARME|")) {
    QStringList signatures;
    signatures.reserve(count);
    for (int i = 0; i < count; ++i) signatures.append(prefix + QString::number(i));
    return signatures;
}

// Everything a desk account may send (and, with the ACL opened, what it may not) that is no
// genuine read: the watcher's read set keeps the genuine reads only, the desks show nothing new
// and lose nothing, and every message is over in one pass (no cycle waits behind them): neither
// the desks' event loop nor the watcher's is held up past the bound. Each message goes out once
// from a desk's account, which the ACL lets write read reports only, and once from an account for
// which the ACL is open.
TEST_F(RoomFixture, NoDeskCanFreezeOrRewriteTheRoom) {
    const Configuration unit = addUnit(2);
    keepWatcherErrors = true;
    extraWatcherArguments << QStringLiteral("--report-stalls");
    startSpy();
    HeadlessDesk a(deskSettings(QStringLiteral("desk-a")), configs);
    HeadlessDesk b(deskSettings(QStringLiteral("desk-b")), configs);
    ASSERT_TRUE(waitUntil([&] { return a.subscribed && b.subscribed; }, kHostileWaitLimit));
    startWatcher();
    ASSERT_TRUE(waitUntil([&] { return a.unreadCount(unit.id()) == 2 && b.unreadCount(unit.id()) == 2; },
                          kHostileWaitLimit));
    ASSERT_TRUE(waitUntil([&] { return following(a) && following(b); }, kHostileWaitLimit));
    const AlertSignatureSet genuine = alertSignatureSet(a.unread(unit.id()));
    ASSERT_EQ(genuine.size(), 2);

    // A genuine read first: the read set holds it.
    const QString readTopic = room_topics::unitReadSet(QStringLiteral("room-1"), unit.id());
    QCoro::waitFor(a.follower->markRead(unit.id(), {genuine[0]}));
    ASSERT_TRUE(waitUntil([&] { return b.unreadCount(unit.id()) == 1 && !spiedOn(readTopic).isEmpty(); },
                          kHostileWaitLimit));
    const qsizetype readSetsBefore = spiedOn(readTopic).size();
    const qsizetype shownAtA = a.service.shown.size();
    const qsizetype shownAtB = b.service.shown.size();

    MqttConnection evil(deskSettings(QStringLiteral("desk-evil")));
    MqttConnection intruder(settings(QStringLiteral("intruder"), QStringLiteral("intruder"),
                                     QString::fromLatin1(kIntruderPassword)));
    for (MqttConnection *sender : {&evil, &intruder}) {
        QString error;
        ASSERT_TRUE(sender->start(&error)) << error.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return evil.isConnected() && intruder.isConnected(); }, kHostileWaitLimit));

    const QString room = QStringLiteral("room-1");
    const QString markRead = room_topics::unitMarkRead(room, unit.id());
    const QByteArray tooLarge = "{\"v\":1,\"id\":\"" + unit.id().toUtf8() + "\",\"signatures\":[" +
                                paddingString(9 * 1024 * 1024, 0) + "]}";
    const QByteArray tooDeep =
        "{\"v\":1,\"id\":\"" + unit.id().toUtf8() + "\",\"signatures\":" + nestedArrays(100) + "}";
    // Bodies within every reading limit that still take long to read.
    const QString longPrefix = QString(3500, QLatin1Char('f')) + QLatin1Char('|');
    struct Case {
        const char *name;
        QString topic;
        QByteArray body;
    };
    // clang-format off
    const QList<Case> cases = {
        {"100,000 signatures of alerts that do not exist", markRead, markReadBody(unit.id(), forged(100'000))},
        {"one forged signature 100,000 times",             markRead, markReadBody(unit.id(), QStringList(100'000, forged(1)[0]))},
        {"forged ones and the read one again",             markRead, markReadBody(unit.id(), forged(50) << genuine[0])},
        {"another unit's id in the body",                  markRead, markReadBody(QStringLiteral("other"), {genuine[1]})},
        {"another version",                                markRead, QByteArray(markReadBody(unit.id(), {genuine[1]})).replace("\"v\":1", "\"v\":2")},
        {"not JSON",                                       markRead, "{\"v\":1,\"id\":"},
        {"an array",                                       markRead, "[1,2,3]"},
        {"signatures not a list",                          markRead, "{\"v\":1,\"id\":\"" + unit.id().toUtf8() + "\",\"signatures\":\"x\"}"},
        {"a signature not text",                           markRead, "{\"v\":1,\"id\":\"" + unit.id().toUtf8() + "\",\"signatures\":[1]}"},
        {"over the size limit",                            markRead, tooLarge},
        {"nested past the depth limit",                    markRead, tooDeep},
        {"a status that is no status",                     room_topics::unitStatus(room, unit.id()), "{\"v\":1,\"id\":5}"},
        {"a status of another version",                    room_topics::unitStatus(room, unit.id()), "{\"v\":2,\"id\":\"" + unit.id().toUtf8() + "\",\"status\":\"unreachable\"}"},
        {"an alert that is not JSON",                      room_topics::unitAlerts(room, unit.id()), "{{{{"},
        {"an alert nested past the limit",                 room_topics::unitAlerts(room, unit.id()), "{\"v\":1,\"id\":\"" + unit.id().toUtf8() + "\",\"alert\":{\"x\":" + nestedArrays(100) + "}}"},
        {"a read set of forged signatures",                room_topics::unitReadSet(room, unit.id()), markReadBody(unit.id(), forged(100'000))},
        {"as many signatures as kept, each of 3,500 bytes", markRead, markReadBody(unit.id(), forged(room_sets::kept, longPrefix))},
        {"an alert of 7 MB that is no object",             room_topics::unitAlerts(room, unit.id()), "{\"v\":1,\"id\":\"" + unit.id().toUtf8() + "\",\"alert\":[" + repeatedElements(99'000, paddingString(70, 0)) + "]}"},
    };
    // clang-format on
    QList<QByteArray> flood;
    for (int i = 0; i < 1000; ++i)
        flood.append(markReadBody(unit.id(), forged(20, QStringLiteral("flood-%1-").arg(i))));
    // From here on the test thread only waits: its loop is the desks'. The senders hand their
    // messages to their connections from a thread of their own, so that copying megabytes into
    // the senders' queues is not counted as the desks' work.
    StallProbe desksLoop;
    desksLoop.start();
    std::atomic<bool> handedOver{false};
    QStringList refused; // written by the sending thread until it has handed everything over
    std::jthread sending([&] {
        for (MqttConnection *sender : {&intruder, &evil}) {
            for (const Case &c : cases)
                if (!sender->publish(c.topic, c.body, 1, false)) refused.append(QString::fromLatin1(c.name));
            // A flood from one desk: a thousand reports of alerts that do not exist.
            for (const QByteArray &body : flood)
                if (!sender->publish(markRead, body, 1, false)) refused.append(QStringLiteral("flood"));
        }
        // Then a genuine read from the same desk, which the broker hands on after all of the above.
        if (!evil.publish(markRead, markReadBody(unit.id(), {genuine[1]}), 1, false))
            refused.append(QStringLiteral("the genuine read"));
        handedOver = true;
    });
    ASSERT_TRUE(waitUntil([&] { return handedOver.load(); }, kHostileWaitLimit));
    sending.join();
    ASSERT_TRUE(refused.isEmpty()) << refused.join(QStringLiteral(", ")).toStdString();

    // The watcher's own read sets (a desk's report names the desk), from the genuine read on.
    const auto watcherReadSets = [&] {
        QList<AlertSignatureSet> sets;
        const QList<QByteArray> bodies = spiedOn(readTopic);
        for (qsizetype i = readSetsBefore; i < bodies.size(); ++i) {
            // Read within the bound the room reads with: the forged read set among them is large.
            const std::optional<room_messages::ReadSignatures> read =
                room_messages::decodeRead(bodies[i], room_messages::readReportLimits());
            if (read && read->desk.isEmpty()) sets.append(read->signatures);
        }
        return sets;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            return a.unreadCount(unit.id()) == 0 && b.unreadCount(unit.id()) == 0 &&
                   !watcherReadSets().isEmpty();
        },
        kHostileWaitLimit));
    ASSERT_TRUE(waitForQueuedWork());
    RecordProperty("desks_longest_busy_ms", int(desksLoop.longestBusy().count()));
    EXPECT_LE(desksLoop.longestBusy(), kLongestStall) << "late " << desksLoop.longestLate().count() << " ms";
    // One new read set for the one genuine read, holding both genuine reads and nothing else.
    ASSERT_EQ(watcherReadSets().size(), 1);
    EXPECT_EQ(watcherReadSets().constFirst().join(QLatin1Char(' ')).toStdString(),
              genuine.join(QLatin1Char(' ')).toStdString());

    // The desks showed nothing, still follow the room and show the unit as it is.
    EXPECT_EQ(a.service.shown.size(), shownAtA);
    EXPECT_EQ(b.service.shown.size(), shownAtB);
    for (HeadlessDesk *desk : {&a, &b}) {
        EXPECT_TRUE(following(*desk));
        EXPECT_EQ(desk->follower->statuses().value(unit.id()).status, ConfigMonitorStatus::ok);
        // The desk's own read set kept the genuine reads and took none of the forged ones.
        const AlertSignatureSet kept = room_sets::fromText(
            desk->preferences.readText(QStringLiteral("room_desk_read_") + unit.id()).value_or(QString()));
        EXPECT_EQ(QSet<QString>(kept.cbegin(), kept.cend()), QSet<QString>(genuine.cbegin(), genuine.cend()));
    }
    EXPECT_EQ(watcher->state(), QProcess::Running);
    stopWatcher();
    const std::optional<int> watcherStall = watcherBusyStallMs(watcherErrors);
    ASSERT_TRUE(watcherStall) << watcherErrors.toStdString();
    RecordProperty("watcher_longest_busy_ms", *watcherStall);
    EXPECT_LE(*watcherStall, int(kLongestStall.count())) << watcherErrors.toStdString();
}

} // namespace
} // namespace nubrela::testing
