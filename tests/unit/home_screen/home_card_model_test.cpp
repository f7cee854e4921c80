/*
 * Checks the list model behind the home screen's cards, from both sides a view sees. One test
 * replaces the list and counts the signals the model sends, since those decide which cards the
 * view redraws; the other reads a row back through the role names. Cards go in through update, and
 * cards() gives the resulting list to compare.
 */
#include "app/features/home/home_card_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// Everything but the unread count follows from the id, so two cards built with the same arguments
// are equal and a different count is a change to the same card.
HomeCard card(const QString &id, int unread = 0) {
    return HomeCard{.configId = id,
                    .name = QStringLiteral("name ") + id,
                    .address = QStringLiteral("h:1"),
                    .unreadAlertsCount = unread};
}

QStringList ids(const HomeCardModel &model) {
    QStringList list;
    for (const HomeCard &c : model.cards()) list << c.configId;
    return list;
}

// A redraw touches only the cards that changed, came or went, so the other cards (and their
// blink) are left alone; only a reordering rebuilds the list.
TEST(HomeCardModel, ARedrawChangesOnlyWhatChanged) {
    struct Case {
        const char *name;
        QList<HomeCard> next;
        // These are numbers of signals. When a, b, c give way to x, y, three removals and two
        // insertions are expected, so each row is announced on its own. A reordering gives one
        // reset and no row signals.
        int wantChanged, wantInserted, wantRemoved, wantResets;
    };
    const QList<HomeCard> start{card(QStringLiteral("a")), card(QStringLiteral("b")),
                                card(QStringLiteral("c"))};
    // clang-format off
    const Case cases[] = {
        {"the same cards", start, 0, 0, 0, 0},
        {"one count changes", {card(QStringLiteral("a")), card(QStringLiteral("b"), 5), card(QStringLiteral("c"))}, 1, 0, 0, 0},
        {"one card deleted", {card(QStringLiteral("a")), card(QStringLiteral("c"))}, 0, 0, 1, 0},
        {"one card added in the middle", {card(QStringLiteral("a")), card(QStringLiteral("x")), card(QStringLiteral("b")), card(QStringLiteral("c"))}, 0, 1, 0, 0},
        {"all replaced by an import", {card(QStringLiteral("x")), card(QStringLiteral("y"))}, 0, 2, 3, 0},
        {"a duplicate id added", {card(QStringLiteral("a")), card(QStringLiteral("b")), card(QStringLiteral("c")), card(QStringLiteral("c"))}, 0, 1, 0, 0},
        {"reordered", {card(QStringLiteral("c")), card(QStringLiteral("b")), card(QStringLiteral("a"))}, 0, 0, 0, 1},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HomeCardModel model;
        // The first fill comes before the spies are attached, so its own signals are not counted.
        model.update(start);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.update(c.next);
        EXPECT_EQ(changed.count(), c.wantChanged);
        EXPECT_EQ(inserted.count(), c.wantInserted);
        EXPECT_EQ(removed.count(), c.wantRemoved);
        EXPECT_EQ(resets.count(), c.wantResets);
        // Whatever signals were sent, the model must end up with exactly the new list, duplicates
        // and order included.
        EXPECT_EQ(model.cards(), c.next);
    }
}

// Reads row 0 under each role the model declares and files the value by role name, so the checks
// rest on the names and not on the role numbers.
TEST(HomeCardModel, TheViewReadsEveryInputByRole) {
    HomeCardModel model;
    // Filling an empty model with one card must announce the new count once.
    QSignalSpy counts(&model, &HomeCardModel::countChanged);
    model.update({HomeCard{.configId = QStringLiteral("id-1"),
                           .name = QStringLiteral("Centrale"),
                           .address = QStringLiteral("10.0.0.1:8080"),
                           .status = ConfigMonitorStatus::unreachable,
                           .monitoringEnabled = true,
                           .alertNotificationsEnabled = true,
                           .unreadAlertsCount = 7}});
    EXPECT_EQ(counts.count(), 1);
    const QHash<int, QByteArray> roles = model.roleNames();
    QHash<QByteArray, QVariant> values;
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        values.insert(it.value(), model.data(model.index(0), it.key()));
    EXPECT_EQ(values["configId"], QStringLiteral("id-1"));
    EXPECT_EQ(values["name"], QStringLiteral("Centrale"));
    EXPECT_EQ(values["address"], QStringLiteral("10.0.0.1:8080"));
    // The status reaches the view as a number, 3 for unreachable, so a view that picks by index
    // depends on that number staying the same.
    EXPECT_EQ(values["statusIndex"], 3);
    EXPECT_EQ(values["monitoringEnabled"], true);
    EXPECT_EQ(values["alertNotificationsEnabled"], true);
    EXPECT_EQ(values["unreadAlertsCount"], 7);
    EXPECT_EQ(ids(model), QStringList{QStringLiteral("id-1")});
}

} // namespace
} // namespace nubrela
