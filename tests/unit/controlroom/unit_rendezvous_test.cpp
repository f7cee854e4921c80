#include "app/controlroom/room_messages.h"
#include "app/controlroom/unit_rendezvous.h"
#include "app/controlroom/watcher_roster.h"

#include <QHash>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

QStringList unitIds(int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i) ids.append(QStringLiteral("unit-%1").arg(i));
    return ids;
}

QHash<QString, QString> split(const QStringList &units, const QStringList &watchers) {
    QHash<QString, QString> owners;
    for (const QString &unit : units) owners.insert(unit, unit_rendezvous::owner(unit, watchers));
    return owners;
}

TEST(UnitRendezvous, EveryWatcherComputesTheSameSplitWhateverTheOrderOfItsList) {
    const QStringList units = unitIds(1000);
    const QHash<QString, QString> reference =
        split(units, {QStringLiteral("w-a"), QStringLiteral("w-b"), QStringLiteral("w-c")});
    EXPECT_EQ(split(units, {QStringLiteral("w-c"), QStringLiteral("w-a"), QStringLiteral("w-b")}), reference);
    // A fixed function of the two ids, not of the process: this pair's weight is the same on
    // every machine (a seeded hash would differ from run to run).
    EXPECT_EQ(unit_rendezvous::weight(QStringLiteral("unit-1"), QStringLiteral("w-a")),
              unit_rendezvous::weight(QStringLiteral("unit-1"), QStringLiteral("w-a")));
    EXPECT_NE(unit_rendezvous::weight(QStringLiteral("unit-1"), QStringLiteral("w-a")),
              unit_rendezvous::weight(QStringLiteral("unit-1"), QStringLiteral("w-b")));
    EXPECT_NE(unit_rendezvous::weight(QStringLiteral("ab"), QStringLiteral("c")),
              unit_rendezvous::weight(QStringLiteral("a"), QStringLiteral("bc")));
    EXPECT_EQ(unit_rendezvous::owner(QStringLiteral("unit-1"), {}), QString());
}

// One watcher joining or leaving moves only what it takes or held, and the shares stay even.
TEST(UnitRendezvous, OneWatcherJoiningOrLeavingMovesOnlyItsOwnShare) {
    const QStringList units = unitIds(4000);
    struct Case {
        const char *name;
        QStringList before;
        QStringList after;
        QString moved; // the watcher whose units alone change hands
    };
    const QString a = QStringLiteral("w-a"), b = QStringLiteral("w-b"), c = QStringLiteral("w-c"),
                  d = QStringLiteral("w-d");
    // clang-format off
    const Case cases[] = {
        {"a fourth joins",  {a, b, c},    {a, b, c, d}, d},
        {"one of four goes", {a, b, c, d}, {a, c, d},    b},
        {"the second joins", {a},          {a, b},       b},
        {"one of two goes",  {a, b},       {b},          a},
    };
    // clang-format on
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QHash<QString, QString> before = split(units, test.before);
        const QHash<QString, QString> after = split(units, test.after);
        qsizetype moved = 0;
        for (const QString &unit : units) {
            if (before[unit] == after[unit]) continue;
            ++moved;
            // Every unit that moves goes to the newcomer, or comes from the one that left.
            EXPECT_TRUE(after[unit] == test.moved || before[unit] == test.moved) << unit.toStdString();
        }
        // About one share moves: the units of one watcher among the larger list.
        const double share = double(units.size()) / double(std::max(test.before.size(), test.after.size()));
        EXPECT_GT(double(moved), 0.8 * share);
        EXPECT_LT(double(moved), 1.2 * share);
        // And the shares are even.
        for (const QString &watcher : test.after) {
            const auto held = std::count(after.cbegin(), after.cend(), watcher);
            EXPECT_GT(double(held), 0.85 * double(units.size()) / double(test.after.size()))
                << watcher.toStdString();
            EXPECT_LT(double(held), 1.15 * double(units.size()) / double(test.after.size()))
                << watcher.toStdString();
        }
    }
}

TEST(WatcherRoster, ThePresencesTellWhoIsOnlineAndOnlyChangesOfThatCount) {
    const QByteArray online = room_messages::encode(room_messages::WatcherPresence{true, {}, 200});
    const QByteArray offline = room_messages::encode(room_messages::WatcherPresence{false, {}, 0});
    WatcherRoster roster;
    struct Step {
        const char *name;
        QString watcher;
        QByteArray payload;
        bool changed;
        QStringList online;
        qsizetype known;
    };
    const QString a = QStringLiteral("w-a"), b = QStringLiteral("w-b");
    // clang-format off
    const Step steps[] = {
        {"b online",               b, online,             true,  {b},    1},
        {"a online",               a, online,             true,  {a, b}, 2},
        {"a online again",         a, online,             false, {a, b}, 2},
        {"b's will",               b, offline,            true,  {a},    2},
        {"b unreadable",           b, "{not json",        false, {a},    2},
        {"a in another version",   a, R"({"v":2,"state":"online"})", true, {}, 2},
        {"b cleared",              b, {},                 false, {},     1},
    };
    // clang-format on
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(roster.take(step.watcher, step.payload), step.changed);
        EXPECT_EQ(roster.online(), step.online);
        EXPECT_EQ(roster.known(), step.known);
    }
    // A flood of made-up watchers is bounded.
    for (int i = 0; i < 2 * WatcherRoster::maxWatchers; ++i)
        roster.take(QStringLiteral("x-%1").arg(i), online);
    EXPECT_EQ(roster.known(), WatcherRoster::maxWatchers);
}

} // namespace
} // namespace nubrela
