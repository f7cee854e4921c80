#include "room_fixture.h"

#include "app/controlroom/room_messages.h"

namespace nubrela::testing {
namespace {

constexpr auto kQuietWaitLimit = 30s;
const QString kRoom = QStringLiteral("room-1");

qsizetype alertFetches(const sim::UnitSimulator &unit) {
    return qsizetype(unit.requests(sim::RequestKind::alerts).size());
}

std::optional<room_messages::UnitStatus> lastStatus(const QList<QByteArray> &bodies) {
    if (bodies.isEmpty()) return std::nullopt;
    return room_messages::decodeStatus(bodies.constLast());
}

// Where the spy saw the watcher's message of the unit's alert with this id; -1 when not yet.
qsizetype indexOfAlert(const QList<std::pair<QString, QByteArray>> &spied, const QString &topic,
                       int alertId) {
    for (qsizetype i = 0; i < spied.size(); ++i) {
        if (spied[i].first != topic) continue;
        const std::optional<room_messages::NewAlert> alert = room_messages::decodeAlert(spied[i].second);
        if (alert && alert->alert.memberText("id") == QString::number(alertId)) return i;
    }
    return -1;
}

TEST_F(RoomFixture, NothingIsPublishedInTenQuietCycles) {
    const Configuration unit = addUnit(1);
    startSpy();
    HeadlessDesk a(deskSettings(QStringLiteral("desk-a")), configs);
    ASSERT_TRUE(waitUntil([&] { return a.subscribed; }, kQuietWaitLimit));
    startWatcher();
    ASSERT_TRUE(waitUntil([&] { return following(a) && a.unreadCount(unit.id()) == 1; }, kQuietWaitLimit));
    ASSERT_TRUE(waitUntil([&] { return a.follower->statuses().contains(unit.id()); }, kQuietWaitLimit));

    // Two new alerts mark the start and the end of ten cycles: the watcher's messages reach the
    // spy in the order it sent them, so what lies between the two is what those cycles sent.
    const QString alerts = room_topics::unitAlerts(kRoom, unit.id());
    addAlert(*units[0], 2);
    ASSERT_TRUE(waitUntil([&] { return indexOfAlert(spied, alerts, 2) >= 0; }, kQuietWaitLimit));
    const qsizetype cycles = alertFetches(*units[0]);
    ASSERT_TRUE(waitUntil([&] { return alertFetches(*units[0]) >= cycles + 10; }, kQuietWaitLimit));
    addAlert(*units[0], 3);
    ASSERT_TRUE(waitUntil([&] { return indexOfAlert(spied, alerts, 3) >= 0; }, kQuietWaitLimit));
    // An alert brings, after it, the unit's retained tracking sets once the broker has taken it:
    // the ten cycles start after the seen set that holds it.
    const qsizetype end = indexOfAlert(spied, alerts, 3);
    qsizetype start = indexOfAlert(spied, alerts, 2);
    const QStringList trackingSets{room_topics::unitUnread(kRoom, unit.id()),
                                   room_topics::unitSeen(kRoom, unit.id())};
    for (int skipped = 0; skipped < 2 && start + 1 < end && trackingSets.contains(spied[start + 1].first);
         ++skipped)
        ++start;
    QStringList between;
    for (qsizetype i = start + 1; i < end; ++i) between.append(spied[i].first);
    EXPECT_EQ(between.size(), 0) << "messages in ten quiet cycles: "
                                 << between.join(QLatin1Char(' ')).toStdString();
}

TEST_F(RoomFixture, ALastGoodAnswerAloneIsPublishedAtMostOncePerRefresh) {
    const Configuration unit = addUnit(0);
    startSpy();
    extraWatcherArguments = {QStringLiteral("--last-good-refresh-ms"), QStringLiteral("700")};
    startWatcher();
    const QString topic = room_topics::unitStatus(kRoom, unit.id());
    ASSERT_TRUE(waitUntil([&] { return spiedOn(topic).size() >= 4; }, kQuietWaitLimit));
    const QList<QByteArray> bodies = spiedOn(topic);
    std::optional<room_messages::UnitStatus> previous;
    for (const QByteArray &body : bodies) {
        const std::optional<room_messages::UnitStatus> status = room_messages::decodeStatus(body);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->status, ConfigMonitorStatus::ok);
        if (previous) {
            EXPECT_EQ(status->since, previous->since); // what the card shows has not changed
            EXPECT_GE(previous->lastGoodAt.msecsTo(status->lastGoodAt), 700);
        }
        previous = status;
    }
}

TEST_F(RoomFixture, AStatusKeepsItsSinceTimeAcrossAWatcherRestart) {
    const Configuration unit = addUnit(0);
    startSpy();
    HeadlessDesk a(deskSettings(QStringLiteral("desk-a")), configs);
    startWatcher();
    const QString topic = room_topics::unitStatus(kRoom, unit.id());
    ASSERT_TRUE(waitUntil([&] { return lastStatus(spiedOn(topic)).has_value(); }, kQuietWaitLimit));
    const QDateTime since = lastStatus(spiedOn(topic))->since;
    ASSERT_TRUE(since.isValid());

    stopWatcher();
    const qsizetype before = spiedOn(topic).size();
    startWatcher();
    // The new run publishes the unit's status once more, with the time it has been sound since.
    ASSERT_TRUE(waitUntil([&] { return spiedOn(topic).size() > before; }, kQuietWaitLimit));
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<room_messages::UnitStatus> last = lastStatus(spiedOn(topic));
            return last && last->since == since;
        },
        kQuietWaitLimit))
        << lastStatus(spiedOn(topic))->since.toString(Qt::ISODateWithMs).toStdString() << " after "
        << since.toString(Qt::ISODateWithMs).toStdString();
    ASSERT_TRUE(
        waitUntil([&] { return a.follower->statuses().value(unit.id()).since == since; }, kQuietWaitLimit));
}

// The last presence the spy has seen of the room's watcher.
std::optional<room_messages::WatcherPresence> lastPresenceOf(const QList<QByteArray> &bodies) {
    return bodies.isEmpty() ? std::nullopt : room_messages::decodePresence(bodies.constLast());
}

// Each way of going offline has a watcher of its own, so that each presence read is that way's.
TEST_F(RoomFixture, TheLastWillSaysSinceWhen) {
    addUnit(0);
    startSpy();
    const QString topic = room_topics::watcherPresence(kRoom, QString::fromLatin1(kWatcherId));
    startWatcher();
    ASSERT_TRUE(
        waitUntil([&] { return lastPresenceOf(spiedOn(topic)) && lastPresenceOf(spiedOn(topic))->online; },
                  kQuietWaitLimit));
    watcher->kill();
    ASSERT_TRUE(watcher->waitForFinished());
    ASSERT_TRUE(
        waitUntil([&] { return lastPresenceOf(spiedOn(topic)) && !lastPresenceOf(spiedOn(topic))->online; },
                  kQuietWaitLimit));
    EXPECT_TRUE(lastPresenceOf(spiedOn(topic))->since.isValid());
}

// The goodbye of a watcher asked to stop. Its time is not compared with the request's: now and then
// the broker still sends the will, armed at the start, after the goodbye.
TEST_F(RoomFixture, TheGoodbyeSaysSinceWhen) {
    addUnit(0);
    startSpy();
    const QString topic = room_topics::watcherPresence(kRoom, QString::fromLatin1(kWatcherId));
    startWatcher();
    ASSERT_TRUE(
        waitUntil([&] { return lastPresenceOf(spiedOn(topic)) && lastPresenceOf(spiedOn(topic))->online; },
                  kQuietWaitLimit));
    stopWatcher();
    ASSERT_TRUE(
        waitUntil([&] { return lastPresenceOf(spiedOn(topic)) && !lastPresenceOf(spiedOn(topic))->online; },
                  kQuietWaitLimit));
    EXPECT_TRUE(lastPresenceOf(spiedOn(topic))->since.isValid());
}

} // namespace
} // namespace nubrela::testing
