#include "room_fixture.h"

#include "app/controlroom/room_messages.h"
#include "app/monitoring/alert_signature.h"
#include "app/platform/store_keys.h"

#include <QElapsedTimer>

#include <random>

namespace nubrela::testing {
namespace {

constexpr auto kReconnectWaitLimit = 30s;
// How soon after the broker is back every watcher and desk must be connected again.
constexpr auto kBackWithin = 5s;

// Counts a connection's successful connections.
struct ConnectionCount {
    explicit ConnectionCount(MqttConnection &connection) {
        QObject::connect(&connection, &MqttConnection::connected, &connection, [this] { ++count; });
    }
    int count = 0;
};

// The broker goes away at moments of every kind (with its store or killed without it, right after
// a desk's CONNACK, after a few turns of the event loop, once everybody is back): each time every
// desk, the spy and the watcher are connected again soon after the broker is back.
TEST_F(RoomFixture, EveryoneIsConnectedAgainSoonAfterEachOfFiftyBrokerRestarts) {
    addUnit(1);
    startSpy();
    HeadlessDesk a(deskSettings(QStringLiteral("desk-a")), configs);
    HeadlessDesk b(deskSettings(QStringLiteral("desk-b")), configs);
    ConnectionCount atA(*a.connection);
    ConnectionCount atB(*b.connection);
    ConnectionCount atSpy(*spy);
    startWatcher();
    ASSERT_TRUE(waitUntil([&] { return following(a) && following(b); }, kReconnectWaitLimit));

    const QString presenceTopic =
        room_topics::watcherPresence(QStringLiteral("room-1"), QString::fromLatin1(kWatcherId));
    // The watcher announces itself at every connection, stamped with its time.
    const auto watcherOnlineSince = [&](const QDateTime &from) {
        for (const QByteArray &body : spiedOn(presenceTopic)) {
            const std::optional<room_messages::WatcherPresence> presence =
                room_messages::decodePresence(body);
            if (presence && presence->online && presence->since >= from) return true;
        }
        return false;
    };

    enum class Moment { rightAfterConnack, afterSomeTurns, onceAllAreBack };
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int restart = 0; restart < 50; ++restart) {
        SCOPED_TRACE("restart " + std::to_string(restart));
        const auto moment = Moment(random() % 3);
        if (moment == Moment::afterSomeTurns)
            for (int turns = int(random() % 40); turns > 0; --turns) QCoreApplication::processEvents();
        if (random() % 4 == 0)
            broker.kill();
        else
            broker.stop();
        const int beforeA = atA.count;
        const int beforeB = atB.count;
        const int beforeSpy = atSpy.count;
        const QDateTime launched = QDateTime::currentDateTimeUtc();
        broker.start();
        QElapsedTimer back;
        back.start();
        if (moment == Moment::rightAfterConnack && restart < 49) {
            // The next restart comes as soon as the first desk has its CONNACK.
            ASSERT_TRUE(waitUntil([&] { return atA.count > beforeA; }, kReconnectWaitLimit));
            continue;
        }
        ASSERT_TRUE(waitUntil(
            [&] {
                return atA.count > beforeA && atB.count > beforeB && atSpy.count > beforeSpy &&
                       watcherOnlineSince(launched);
            },
            kReconnectWaitLimit));
        EXPECT_LT(back.elapsed(), std::chrono::milliseconds(kBackWithin).count());
    }
    EXPECT_EQ(watcher->state(), QProcess::Running);
}

// Two brokers joined by a bridge: when the one everybody uses is killed, watcher and desks move to
// the other, and every alert reaches each desk once.
TEST_F(RoomFixture, WithTwoBridgedBrokersTheRoomMovesToTheOtherWhenOneIsKilled) {
    MosquittoBroker second(roomLogins(), true, MosquittoBroker::roomAcl(QStringLiteral("room-1")),
                           {&broker, {QStringLiteral("bridge"), QString::fromLatin1(kBridgePassword)}});
    const Configuration unit = addUnit(1);
    const auto bothBrokers = [&](BrokerSettings settings) {
        settings.moreBrokers = {{QStringLiteral("localhost"), second.port()}};
        return settings;
    };
    HeadlessDesk a(bothBrokers(deskSettings(QStringLiteral("desk-a"))), configs);
    HeadlessDesk b(bothBrokers(deskSettings(QStringLiteral("desk-b"))), configs);
    ConnectionCount atA(*a.connection);
    ConnectionCount atB(*b.connection);
    ASSERT_TRUE(waitUntil([&] { return a.subscribed && b.subscribed; }, kReconnectWaitLimit));
    extraWatcherArguments
        << QStringLiteral("--broker")
        << QStringLiteral("localhost:%1,localhost:%2").arg(broker.port()).arg(second.port());
    startWatcher();
    ASSERT_TRUE(waitUntil([&] { return a.unreadCount(unit.id()) == 1 && b.unreadCount(unit.id()) == 1; },
                          kReconnectWaitLimit));
    ASSERT_TRUE(waitUntil([&] { return following(a) && following(b); }, kReconnectWaitLimit));
    // The bridge is up once what the watcher published on the first broker is on the second.
    BrokerSettings onSecond =
        settings(QStringLiteral("spy-2"), QStringLiteral("spy"), QStringLiteral("spy-broker-pw"));
    onSecond.port = second.port();
    MqttConnection secondSpy(onSecond);
    bool statusOnSecond = false;
    QObject::connect(&secondSpy, &MqttConnection::connected, &secondSpy, [&] {
        secondSpy.subscribe(room_topics::unitStatus(QStringLiteral("room-1"), unit.id()), 1);
    });
    QObject::connect(
        &secondSpy, &MqttConnection::messageReceived, &secondSpy,
        [&](const QString &, const QByteArray &body, bool) { statusOnSecond |= !body.isEmpty(); });
    QString error;
    ASSERT_TRUE(secondSpy.start(&error)) << error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return statusOnSecond; }, kReconnectWaitLimit));

    broker.kill();
    ASSERT_TRUE(waitUntil([&] { return atA.count > 1 && atB.count > 1; }, kReconnectWaitLimit));
    addAlert(*units[0], 2);
    addAlert(*units[0], 3);
    ASSERT_TRUE(waitUntil([&] { return a.unreadCount(unit.id()) == 3 && b.unreadCount(unit.id()) == 3; },
                          kReconnectWaitLimit));
    ASSERT_TRUE(waitUntil([&] { return following(a) && following(b); }, kReconnectWaitLimit));
    ASSERT_TRUE(waitForQueuedWork());
    for (HeadlessDesk *desk : {&a, &b}) {
        EXPECT_EQ(desk->follower->alertsTaken(), 3);
        EXPECT_EQ(desk->unreadCount(unit.id()), 3);
        EXPECT_TRUE(desk->follower->brokerConnected());
    }
}

// A read made while the broker is gone is kept with the desk's alert data: the desk closes and
// starts again before the broker is back, and the read still reaches the other desk then.
TEST_F(RoomFixture, AReadMadeWhileTheBrokerIsGoneReachesTheRoomAfterTheDeskStartedAgain) {
    const Configuration unit = addUnit(2);
    HeadlessDesk a(deskSettings(QStringLiteral("desk-a")), configs);
    HeadlessDesk b(deskSettings(QStringLiteral("desk-b")), configs);
    ASSERT_TRUE(waitUntil([&] { return a.subscribed && b.subscribed; }, kReconnectWaitLimit));
    startWatcher();
    ASSERT_TRUE(waitUntil([&] { return a.unreadCount(unit.id()) == 2 && b.unreadCount(unit.id()) == 2; },
                          kReconnectWaitLimit));

    broker.stop();
    ASSERT_TRUE(waitUntil([&] { return !a.connection->isConnected(); }, kReconnectWaitLimit));
    const QString read = alertSignature(a.unread(unit.id()).constFirst());
    QCoro::waitFor(a.follower->markRead(unit.id(), {read}));
    EXPECT_EQ(a.unreadCount(unit.id()), 1);
    const QString unsentKey = store_keys::roomUnsentReadsKey(unit.id());
    EXPECT_TRUE(a.preferences.readText(unsentKey).value_or(QString()).contains(read));
    a.close();
    a.open();

    broker.start();
    ASSERT_TRUE(waitUntil([&] { return b.unreadCount(unit.id()) == 1; }, kReconnectWaitLimit));
    EXPECT_NE(alertSignature(b.unread(unit.id()).constFirst()), read);
    // Once the broker has taken the report, it is no longer kept.
    ASSERT_TRUE(waitUntil([&] { return !a.preferences.readText(unsentKey); }, kReconnectWaitLimit));
    EXPECT_EQ(a.unreadCount(unit.id()), 1);
}

} // namespace
} // namespace nubrela::testing
