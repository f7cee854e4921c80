// Several watchers in one room, on a broker with the README's ACL: they share the units, take
// over from one that is killed or stopped, and a desk that joins late gets the earlier alerts.
#include "room_fixture.h"

#include "app/controlroom/room_messages.h"
#include "app/controlroom/unit_rendezvous.h"
#include "app/monitoring/alert_signature.h"

#include <algorithm>
#include <csignal>

namespace nubrela::testing {
namespace {

constexpr auto kTakeOverLimit = 60s; // a will comes 1.5 keep-alives after a watcher goes silent

// The README's ACL, for the fixture's room; the spy reads everything.
class RoomWatchers : public RoomFixture {
protected:
    RoomWatchers() { unitWorkerThreads = 4; }

    struct Watcher {
        QString id;
        std::unique_ptr<QProcess> process;
        bool stopped = false; // SIGSTOP
    };
    std::vector<Watcher> watchers;

    void TearDown() override {
        for (Watcher &w : watchers) {
            if (w.process->state() == QProcess::NotRunning) continue;
            if (w.stopped) ::kill(pid_t(w.process->processId()), SIGCONT);
            w.process->kill();
            w.process->waitForFinished();
        }
        RoomFixture::TearDown();
    }

    QStringList argumentsOf(const QString &id) const {
        QStringList arguments = watcherArguments();
        arguments[arguments.indexOf(QStringLiteral("--data-dir")) + 1] =
            dir.filePath(QStringLiteral("watch-") + id);
        arguments[arguments.indexOf(QStringLiteral("--watcher-id")) + 1] = id;
        return arguments;
    }

    void startWatchers(const QStringList &ids) {
        // Written once: a watcher still reading it must not see it written again.
        const QString units = configFile();
        for (const QString &id : ids) {
            QProcess store;
            store.start(QStringLiteral(NUBRELA_WATCH_PROGRAM),
                        argumentsOf(id) << QStringLiteral("--store-broker-password"));
            ASSERT_TRUE(store.waitForStarted());
            store.write(QByteArray(kWatcherPassword) + '\n');
            store.closeWriteChannel();
            ASSERT_TRUE(store.waitForFinished(30000));
            ASSERT_EQ(store.exitCode(), 0);
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(QStringLiteral(NUBRELA_WATCH_PROGRAM), argumentsOf(id)
                                                                      << QStringLiteral("--import") << units);
            ASSERT_TRUE(process->waitForStarted());
            watchers.push_back(Watcher{id, std::move(process)});
        }
    }

    Watcher &watcherNamed(const QString &id) {
        for (Watcher &w : watchers)
            if (w.id == id) return w;
        throw std::logic_error("no such watcher");
    }

    // The units that fall to `id` while `online` are online.
    QList<int> unitsOf(const QString &id, const QStringList &online) const {
        QList<int> owned;
        for (int i = 0; i < int(configs.size()); ++i)
            if (unit_rendezvous::owner(configs[i].id(), online) == id) owned.append(i);
        return owned;
    }

    qsizetype alertFetches(int unit) const {
        return qsizetype(units[std::size_t(unit)]->requests(sim::RequestKind::alerts).size());
    }

    // How often the broker carried the alert of this id on the unit's alert topic.
    qsizetype timesPublished(int unit, int alertId) const {
        qsizetype times = 0;
        for (const QByteArray &body :
             spiedOn(room_topics::unitAlerts(QStringLiteral("room-1"), configs[unit].id()))) {
            const std::optional<room_messages::NewAlert> alert = room_messages::decodeAlert(body);
            if (alert && alert->alert.memberText("id") == QString::number(alertId)) ++times;
        }
        return times;
    }

    // The room's retained unread set of a unit, as the spy last saw it, holds this many alerts.
    qsizetype unreadOnBroker(int unit) const {
        const QList<QByteArray> bodies =
            spiedOn(room_topics::unitUnread(QStringLiteral("room-1"), configs[unit].id()));
        if (bodies.isEmpty()) return -1;
        const std::optional<room_messages::UnitUnread> unread =
            room_messages::decodeUnread(bodies.constLast());
        return unread ? qsizetype(unread->alerts.size()) : -1;
    }
};

TEST_F(RoomWatchers, AKilledAndAStoppedWatcherLoseTheirUnitsAndEveryAlertReachesEachDeskOnce) {
    const QStringList all{QStringLiteral("w-a"), QStringLiteral("w-b"), QStringLiteral("w-c")};
    const QStringList lastTwo{QStringLiteral("w-b"), QStringLiteral("w-c")};
    // Unit ids are random: enough units that every watcher holds some, at each step.
    while (configs.size() < 9 || unitsOf(QStringLiteral("w-a"), all).isEmpty() ||
           unitsOf(QStringLiteral("w-b"), all).isEmpty() || unitsOf(QStringLiteral("w-c"), all).isEmpty() ||
           unitsOf(QStringLiteral("w-b"), lastTwo).isEmpty() ||
           unitsOf(QStringLiteral("w-c"), lastTwo).isEmpty())
        addUnit(0);
    // Units that fall to w-a while all three run, and to w-b once w-a is gone: each watcher holds
    // some (nine units split three ways by weight; the test asks for at least one of each).
    const QList<int> ofA = unitsOf(QStringLiteral("w-a"), all);
    const QList<int> ofBAfterA = unitsOf(QStringLiteral("w-b"), lastTwo);
    ASSERT_FALSE(ofA.isEmpty());
    ASSERT_FALSE(ofBAfterA.isEmpty());
    ASSERT_FALSE(unitsOf(QStringLiteral("w-c"), all).isEmpty());

    startSpy();
    HeadlessDesk a(deskSettings(QStringLiteral("desk-a")), configs);
    HeadlessDesk b(deskSettings(QStringLiteral("desk-b")), configs);
    ASSERT_TRUE(waitUntil([&] { return a.subscribed && b.subscribed; }, kTakeOverLimit));
    startWatchers(all);
    ASSERT_TRUE(waitUntil(
        [&] {
            return following(a) && following(b) && a.follower->watchersOnline() == 3 &&
                   a.follower->statuses().size() == configs.size() &&
                   b.follower->statuses().size() == configs.size();
        },
        kTakeOverLimit));

    // Split: every unit is asked by one watcher. A unit asked by two would be asked about twice
    // as often as the others over the same stretch; the watchers' cycles are alike, so the
    // counts of units asked once stay close to their median. The first cycles after the start
    // may overlap (each watcher joined a room with fewer), and are left out.
    for (auto &unit : units) unit->clearRequests();
    ASSERT_TRUE(waitUntil([&] { return alertFetches(0) >= 2; }, kTakeOverLimit));
    for (auto &unit : units) unit->clearRequests();
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int i = 0; i < int(units.size()); ++i)
                if (alertFetches(i) < 8) return false;
            return true;
        },
        kTakeOverLimit));
    std::vector<qsizetype> counts;
    for (int i = 0; i < int(units.size()); ++i) counts.push_back(alertFetches(i));
    std::vector<qsizetype> sorted = counts;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype median = sorted[sorted.size() / 2];
    for (int i = 0; i < int(counts.size()); ++i)
        EXPECT_LE(double(counts[std::size_t(i)]), 1.6 * double(median) + 2)
            << "unit " << i << " asked twice a cycle";

    // An alert on a unit of w-a goes out once and into the room's unread set.
    const int first = ofA.first();
    addAlert(*units[std::size_t(first)], 1);
    ASSERT_TRUE(waitUntil(
        [&] { return a.unreadCount(configs[first].id()) == 1 && b.unreadCount(configs[first].id()) == 1; },
        kTakeOverLimit));
    ASSERT_TRUE(waitUntil([&] { return unreadOnBroker(first) == 1; }, kTakeOverLimit));

    // w-a killed while a fetch of its unit is on its way, with a second alert in it.
    units[std::size_t(first)]->setFault(sim::RequestKind::alerts, sim::Fault{.holdUntilCleared = true});
    addAlert(*units[std::size_t(first)], 2);
    const qsizetype heldAt = alertFetches(first);
    ASSERT_TRUE(waitUntil([&] { return alertFetches(first) > heldAt; }, kTakeOverLimit));
    Watcher &killed = watcherNamed(QStringLiteral("w-a"));
    killed.process->kill();
    ASSERT_TRUE(killed.process->waitForFinished());
    const qsizetype fetchesAtKill = alertFetches(first);
    units[std::size_t(first)]->clearFault(sim::RequestKind::alerts);
    // Its units are asked by the others (nobody else is left to ask them).
    for (const int unit : ofA) {
        const qsizetype before = unit == first ? fetchesAtKill : alertFetches(unit);
        ASSERT_TRUE(waitUntil([&] { return alertFetches(unit) > before; }, kTakeOverLimit))
            << "unit " << unit;
    }
    ASSERT_TRUE(waitUntil(
        [&] { return a.unreadCount(configs[first].id()) == 2 && b.unreadCount(configs[first].id()) == 2; },
        kTakeOverLimit));
    ASSERT_TRUE(waitUntil([&] { return a.follower->watchersOnline() == 2; }, kTakeOverLimit));

    // w-b stopped: the broker hears nothing from it for a keep-alive and a half, sends its will,
    // and w-c takes its units. An alert on one of them reaches both desks.
    Watcher &stopped = watcherNamed(QStringLiteral("w-b"));
    ASSERT_EQ(::kill(pid_t(stopped.process->processId()), SIGSTOP), 0);
    stopped.stopped = true;
    // Until its will comes, nobody else asks w-b's units: a watcher asks only its own share.
    // (Once w-c has gone through a cycle of its own since the stop, any fetch it had sent before
    // is in; two more of its cycles would have asked w-b's units too.)
    const QList<int> ofC = unitsOf(QStringLiteral("w-c"), lastTwo);
    ASSERT_FALSE(ofC.isEmpty());
    const int probe = ofC.first();
    const qsizetype atStop = alertFetches(probe);
    ASSERT_TRUE(waitUntil([&] { return alertFetches(probe) > atStop; }, kTakeOverLimit));
    QHash<int, qsizetype> ofBAtStop;
    for (const int unit : ofBAfterA) ofBAtStop.insert(unit, alertFetches(unit));
    const qsizetype afterFirst = alertFetches(probe);
    ASSERT_TRUE(waitUntil([&] { return alertFetches(probe) >= afterFirst + 2; }, kTakeOverLimit));
    if (a.follower->watchersOnline() == 2) {
        for (const int unit : ofBAfterA)
            EXPECT_EQ(alertFetches(unit), ofBAtStop.value(unit)) << "unit " << unit;
    } else {
        // w-b's will came first (a machine too slow for two cycles of 0.2 s in 7.5 s): the
        // split itself is checked above.
        SUCCEED() << "w-b's will came before w-c's cycles; the share of a stopped watcher is not checked";
    }
    // One of w-b's own from the start, not one it took from w-a (which has alerts already).
    const int third = unitsOf(QStringLiteral("w-b"), all).first();
    addAlert(*units[std::size_t(third)], 3);
    ASSERT_TRUE(waitUntil(
        [&] { return a.unreadCount(configs[third].id()) == 1 && b.unreadCount(configs[third].id()) == 1; },
        kTakeOverLimit));
    ASSERT_TRUE(
        waitUntil([&] { return a.follower->watchersOnline() == 1 && b.follower->watchersOnline() == 1; },
                  kTakeOverLimit));
    EXPECT_EQ(a.follower->watchersKnown(), 3);
    EXPECT_EQ(a.follower->state(), RoomFollower::RoomState::following);

    // More cycles of the one left: nothing comes a second time.
    const qsizetype later = alertFetches(first);
    ASSERT_TRUE(waitUntil([&] { return alertFetches(first) >= later + 3 && alertFetches(third) >= 3; },
                          kTakeOverLimit));
    ASSERT_TRUE(waitForQueuedWork());
    for (HeadlessDesk *desk : {&a, &b}) {
        EXPECT_EQ(desk->unreadCount(configs[first].id()), 2);
        EXPECT_EQ(desk->unreadCount(configs[third].id()), 1);
        EXPECT_EQ(desk->follower->alertsTaken(), 3);
        EXPECT_EQ(desk->service.shown.size(), 3);
    }
    // The alert w-a had published and the broker had taken is not published again by its heir.
    EXPECT_EQ(timesPublished(first, 1), 1);
    EXPECT_GE(timesPublished(first, 2), 1);
}

TEST_F(RoomWatchers, ADeskStartedAfterThreeAlertsWerePublishedGetsAllThreeOnce) {
    const Configuration unit = addUnit(3);
    startSpy();
    startWatchers({QStringLiteral("w-a")});
    ASSERT_TRUE(waitUntil([&] { return unreadOnBroker(0) == 3; }, kTakeOverLimit));

    HeadlessDesk late(deskSettings(QStringLiteral("desk-late")), configs);
    ASSERT_TRUE(
        waitUntil([&] { return following(late) && late.unreadCount(unit.id()) == 3; }, kTakeOverLimit));
    const qsizetype fetched = alertFetches(0);
    ASSERT_TRUE(waitUntil([&] { return alertFetches(0) >= fetched + 3; }, kTakeOverLimit));
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(late.unreadCount(unit.id()), 3);
    EXPECT_EQ(late.follower->alertsTaken(), 3);
    ASSERT_EQ(late.service.shown.size(), 1); // one notification for the three
    const qsizetype beeps = late.beeps;

    // Closed and opened again: its new subscription brings the retained set again, and with it
    // nothing it has.
    late.close();
    late.open();
    ASSERT_TRUE(waitUntil([&] { return following(late) && late.subscribed; }, kTakeOverLimit));
    const qsizetype again = alertFetches(0);
    ASSERT_TRUE(waitUntil([&] { return alertFetches(0) >= again + 2; }, kTakeOverLimit));
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(late.unreadCount(unit.id()), 3);
    EXPECT_EQ(late.follower->alertsTaken(), 0); // a new follower: it took nothing new
    EXPECT_EQ(late.service.shown.size(), 1);
    EXPECT_EQ(late.beeps, beeps);

    // Read at this desk: the room's unread set drops them, and another late desk gets none.
    QCoro::waitFor(late.follower->markRead(unit.id(), alertSignatureSet(late.unread(unit.id()))));
    ASSERT_TRUE(waitUntil([&] { return unreadOnBroker(0) == 0; }, kTakeOverLimit));
    HeadlessDesk later(deskSettings(QStringLiteral("desk-later")), configs);
    ASSERT_TRUE(waitUntil([&] { return following(later) && later.subscribed; }, kTakeOverLimit));
    const qsizetype last = alertFetches(0);
    ASSERT_TRUE(waitUntil([&] { return alertFetches(0) >= last + 2; }, kTakeOverLimit));
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(later.unreadCount(unit.id()), 0);
    EXPECT_TRUE(later.service.shown.isEmpty());
}

} // namespace
} // namespace nubrela::testing
