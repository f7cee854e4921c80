#include "room_fixture.h"

#include "app/monitoring/alert_signature.h"

namespace nubrela::testing {
namespace {

constexpr auto kLimit = 30s; // a loaded machine; every wait ends as soon as its state holds

TEST_F(RoomFixture, ANewAlertReachesBothDesksOnceAndAReadAtOneClearsTheOther) {
    const Configuration unit = addUnit(1);
    startSpy();
    HeadlessDesk a(deskSettings(QStringLiteral("desk-a")), configs);
    HeadlessDesk b(deskSettings(QStringLiteral("desk-b")), configs);
    // The unit's alert is there from the start and is published once: the desks are in the room
    // (subscribed) before the watcher is, as a room's desks are before an alarm.
    ASSERT_TRUE(waitUntil([&] { return a.subscribed && b.subscribed; }, kLimit));
    startWatcher();

    ASSERT_TRUE(waitUntil([&] { return following(a) && following(b); }, kLimit));
    ASSERT_TRUE(
        waitUntil([&] { return a.unreadCount(unit.id()) == 1 && b.unreadCount(unit.id()) == 1; }, kLimit));
    ASSERT_TRUE(waitUntil([&] { return a.follower->statuses().contains(unit.id()); }, kLimit));
    EXPECT_EQ(a.follower->statuses().value(unit.id()).status, ConfigMonitorStatus::ok);

    // A second alert on the unit while the first stays: only the new one comes, once.
    addAlert(*units[0], 2);
    ASSERT_TRUE(
        waitUntil([&] { return a.unreadCount(unit.id()) == 2 && b.unreadCount(unit.id()) == 2; }, kLimit));
    // Several more cycles go by: nothing is delivered a second time.
    const qint64 cyclesBefore = qint64(units[0]->requests(sim::RequestKind::alerts).size());
    ASSERT_TRUE(waitUntil(
        [&] { return qint64(units[0]->requests(sim::RequestKind::alerts).size()) >= cyclesBefore + 3; },
        kLimit));
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(a.unreadCount(unit.id()), 2);
    EXPECT_EQ(b.unreadCount(unit.id()), 2);
    EXPECT_EQ(a.follower->alertsTaken(), 2);
    EXPECT_EQ(b.follower->alertsTaken(), 2);
    EXPECT_EQ(a.service.shown.size(), 2);
    EXPECT_EQ(b.service.shown.size(), 2);
    EXPECT_EQ(a.beeps, 2);

    // The operator at A reads both: B drops them from its list and its badge.
    const AlertSignatureSet read = alertSignatureSet(a.unread(unit.id()));
    QCoro::waitFor(a.follower->markRead(unit.id(), read));
    EXPECT_EQ(a.unreadCount(unit.id()), 0);
    ASSERT_TRUE(waitUntil([&] { return b.unreadCount(unit.id()) == 0; }, kLimit));
    ASSERT_TRUE(
        waitUntil([&] { return !b.badge.counts.isEmpty() && b.badge.counts.constLast() == 0; }, kLimit));

    // The read alerts stay read: later cycles do not bring them back to either desk.
    const qint64 afterRead = qint64(units[0]->requests(sim::RequestKind::alerts).size());
    ASSERT_TRUE(waitUntil(
        [&] { return qint64(units[0]->requests(sim::RequestKind::alerts).size()) >= afterRead + 3; },
        kLimit));
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(a.unreadCount(unit.id()), 0);
    EXPECT_EQ(b.unreadCount(unit.id()), 0);

    // Every message the broker carried, from every sender: not one unit login or password.
    ASSERT_FALSE(spied.isEmpty());
    for (const auto &[topic, payload] : spied) {
        for (const char *secret : {"unit-secret-0", "web-secret-0", "unit-user-0", "web-user-0"}) {
            EXPECT_FALSE(payload.contains(secret)) << topic.toStdString();
            EXPECT_FALSE(topic.contains(QLatin1String(secret))) << topic.toStdString();
        }
    }
}

TEST_F(RoomFixture, ADeskClosedDuringAnAlertGetsItOnceWhenItComesBack) {
    const Configuration unit = addUnit(0);
    HeadlessDesk a(deskSettings(QStringLiteral("desk-a")), configs);
    HeadlessDesk b(deskSettings(QStringLiteral("desk-b")), configs);
    startWatcher();
    ASSERT_TRUE(waitUntil([&] { return following(a) && following(b); }, kLimit));
    ASSERT_TRUE(waitUntil([&] { return b.follower->statuses().contains(unit.id()); }, kLimit));

    b.close();
    addAlert(*units[0], 1);
    ASSERT_TRUE(waitUntil([&] { return a.unreadCount(unit.id()) == 1; }, kLimit));
    b.open();
    ASSERT_TRUE(waitUntil([&] { return b.unreadCount(unit.id()) == 1; }, kLimit));
    ASSERT_TRUE(waitUntil([&] { return following(b); }, kLimit));
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(b.unreadCount(unit.id()), 1);
    EXPECT_EQ(b.service.shown.size(), 1);

    // Closed again and back again: the session has nothing new, the list keeps its one entry.
    b.close();
    b.open();
    ASSERT_TRUE(
        waitUntil([&] { return following(b) && b.follower->statuses().contains(unit.id()); }, kLimit));
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(b.unreadCount(unit.id()), 1);
    EXPECT_EQ(b.service.shown.size(), 1);
}

TEST_F(RoomFixture, ABrokerRestartedMidCycleLosesNothing) {
    const Configuration unit = addUnit(0);
    HeadlessDesk a(deskSettings(QStringLiteral("desk-a")), configs);
    HeadlessDesk b(deskSettings(QStringLiteral("desk-b")), configs);
    startWatcher();
    ASSERT_TRUE(waitUntil([&] { return following(a) && following(b); }, kLimit));

    // The unit's alert fetch is on its way when the broker goes: the watcher has it while the
    // broker is down, and the desks are not there to take it.
    units[0]->setFault(sim::RequestKind::alerts, sim::Fault{.holdUntilCleared = true});
    addAlert(*units[0], 1);
    ASSERT_TRUE(waitUntil([&] { return !units[0]->requests(sim::RequestKind::alerts).empty(); }, kLimit));
    broker.stop();
    ASSERT_TRUE(
        waitUntil([&] { return !a.follower->brokerConnected() && !b.follower->brokerConnected(); }, kLimit));
    EXPECT_EQ(a.follower->state(), RoomFollower::RoomState::brokerGone);
    units[0]->clearFault(sim::RequestKind::alerts);
    // A few cycles run with no broker.
    const auto fetched = units[0]->requests(sim::RequestKind::alerts).size();
    ASSERT_TRUE(waitUntil([&] { return units[0]->requests(sim::RequestKind::alerts).size() >= fetched + 2; },
                          kLimit));

    broker.start();
    ASSERT_TRUE(
        waitUntil([&] { return a.unreadCount(unit.id()) == 1 && b.unreadCount(unit.id()) == 1; }, kLimit));
    ASSERT_TRUE(waitUntil([&] { return following(a) && following(b); }, kLimit));
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(a.unreadCount(unit.id()), 1);
    EXPECT_EQ(b.unreadCount(unit.id()), 1);
    EXPECT_EQ(a.service.shown.size(), 1);
    EXPECT_EQ(b.service.shown.size(), 1);
}

TEST_F(RoomFixture, AKilledWatcherShowsOfflineOnBothDesksAndAStoppedOneSaysGoodbye) {
    const Configuration unit = addUnit(0);
    HeadlessDesk a(deskSettings(QStringLiteral("desk-a")), configs);
    HeadlessDesk b(deskSettings(QStringLiteral("desk-b")), configs);
    startWatcher();
    ASSERT_TRUE(waitUntil([&] { return following(a) && following(b); }, kLimit));

    watcher->kill();
    ASSERT_TRUE(watcher->waitForFinished());
    ASSERT_TRUE(waitUntil(
        [&] {
            return a.follower->state() == RoomFollower::RoomState::watcherOffline &&
                   b.follower->state() == RoomFollower::RoomState::watcherOffline;
        },
        kLimit));

    // Back, and then asked to stop: it leaves with "offline" and exit code 0.
    startWatcher();
    ASSERT_TRUE(waitUntil([&] { return following(a) && following(b); }, kLimit));
    watcher->terminate();
    ASSERT_TRUE(watcher->waitForFinished(kLimit.count() * 1000));
    EXPECT_EQ(watcher->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watcher->exitCode(), 0);
    ASSERT_TRUE(
        waitUntil([&] { return a.follower->state() == RoomFollower::RoomState::watcherOffline; }, kLimit));
}

TEST_F(RoomFixture, AWrongBrokerPasswordIsTheBrokerGoneNotAnEmptyRoom) {
    addUnit(0);
    BrokerSettings wrong = deskSettings(QStringLiteral("desk-x"));
    wrong.password = QStringLiteral("not-the-password");
    wrong.keepAlive = 5s;
    HeadlessDesk desk(wrong, configs);
    ASSERT_TRUE(
        waitUntil([&] { return desk.follower->state() == RoomFollower::RoomState::brokerGone; }, kLimit));
}

// The watcher retries by itself; what the operator needs from its log is why it cannot connect.
TEST_F(RoomFixture, TheWatcherSaysWhyItCannotConnectToTheBroker) {
    addUnit(0);
    QProcess openssl;
    const QString otherCa = dir.filePath(QStringLiteral("other-ca.crt"));
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Another CA"),
                   QStringLiteral("-keyout"), dir.filePath(QStringLiteral("other-ca.key")),
                   QStringLiteral("-out"), otherCa});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0);

    struct Case {
        const char *name;
        QStringList arguments; // in place of the fixture's
        const char *password;
        const char *logged;
    };
    const auto with = [this](const QString &option, const QString &value) {
        QStringList arguments = watcherArguments();
        arguments[arguments.indexOf(option) + 1] = value;
        return arguments;
    };
    // clang-format off
    const Case cases[] = {
        {"a name the certificate is not for", with(QStringLiteral("--broker"), QStringLiteral("127.1")),  kWatcherPassword, "(name mismatch)"},
        {"a certificate of another CA",       with(QStringLiteral("--ca-file"), otherCa),                 kWatcherPassword, "(unknown CA)"},
        {"a refused login",                   watcherArguments(),                                         "wrong-password", "the broker refused the login"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess store;
        store.start(QStringLiteral(NUBRELA_WATCH_PROGRAM),
                    c.arguments + QStringList{QStringLiteral("--store-broker-password")});
        ASSERT_TRUE(store.waitForStarted());
        store.write(QByteArray(c.password) + '\n');
        store.closeWriteChannel();
        ASSERT_TRUE(store.waitForFinished(30000));
        ASSERT_EQ(store.exitCode(), 0);

        QProcess refused;
        refused.setProcessChannelMode(QProcess::MergedChannels);
        refused.start(QStringLiteral(NUBRELA_WATCH_PROGRAM),
                      c.arguments + QStringList{QStringLiteral("--import"), configFile()});
        ASSERT_TRUE(refused.waitForStarted());
        QByteArray log;
        const bool logged = waitUntil(
            [&] {
                log += refused.readAll();
                return log.contains(c.logged);
            },
            kLimit);
        refused.kill();
        refused.waitForFinished();
        ASSERT_TRUE(logged) << log.toStdString();
        EXPECT_FALSE(log.contains(c.password)) << "the log holds the broker password";
    }
}

} // namespace
} // namespace nubrela::testing
