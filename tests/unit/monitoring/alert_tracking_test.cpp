#include "monitoring_fixtures.h"

#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using testing::alert;
using testing::config;

const AlertObject alertA =
    alert(R"({"id":1,"logType":"A","device":"D1","interface":"I","state":"S","time":"t1"})");
const AlertObject alertB =
    alert(R"({"id":2,"logType":"A","device":"D2","interface":"I","state":"S","time":"t2"})");
const AlertObject alertC =
    alert(R"({"id":3,"logType":"A","device":"D3","interface":"I","state":"S","time":"t3"})");

AlertPollResult fetched(AlertList alerts) {
    return {qint64(alerts.size()), std::move(alerts)};
}

class AlertTrackingTest : public ::testing::Test {
protected:
    AlertTrackingTest()
        : AlertTrackingTest(preferences) {}
    explicit AlertTrackingTest(PreferencesStore &store)
        : notifications(service, badge, "en")
        , tracking(store, notifications) {}

    QString unreadText(const QString &id = "cfg") const {
        return preferences.readText(store_keys::unreadAlertsKey(id)).value_or("<absent>");
    }
    QString stateText(const QString &id = "cfg") const {
        return preferences.readText(store_keys::alertStateKey(id)).value_or("<absent>");
    }
    qsizetype unreadCount(const QString &id = "cfg") {
        return QCoro::waitFor(tracking.loadUnreadAlerts(id)).size();
    }

    FakePreferencesStore preferences;
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertNotifications notifications;
    AlertTracking tracking;
};

TEST_F(AlertTrackingTest, FetchSequences) {
    const QString setOfThree =
        compactJson(Json::array({alertSignature(alertA).toStdString(), alertSignature(alertB).toStdString(),
                                 alertSignature(alertC).toStdString()}));
    struct Case {
        const char *name;
        std::vector<std::pair<QString, QString>> seeded; // key suffix "state" or "unread", text
        std::vector<AlertList> fetches;                  // an empty one stands for a failed fetch
        std::vector<int> wantNew;
        int wantNotifications;
        qsizetype wantUnread;
        QString wantState;
    };
    // clang-format off
    const Case cases[] = {
        {"first fetch: all three new", {}, {{alertA, alertB, alertC}}, {3}, 1, 3, setOfThree},
        {"same three again: nothing new",
         {},
         {{alertA, alertB, alertC}, {alertA, alertB, alertC}},
         {3, 0},
         1,
         3,
         setOfThree},
        {"a failed fetch between: all new again",
         {},
         {{alertA, alertB, alertC}, {}, {alertA, alertB, alertC}},
         {3, 0, 3},
         2,
         6,
         setOfThree},
        {"a failed fetch stores the empty set", {}, {{alertA}, {}}, {1, 0}, 1, 1, "[]"},
        {"twins share one signature and both are appended",
         {},
         {{alertA, alertA}},
         {2},
         1,
         2,
         compactJson(Json::array({alertSignature(alertA).toStdString()}))},
        {"new means not in the last fetch",
         {},
         {{alertA}, {alertB}, {alertA}},
         {1, 1, 1},
         3,
         3,
         compactJson(Json::array({alertSignature(alertA).toStdString()}))},
        {"a damaged stored set reads as empty",
         {{"state", "not json"}},
         {{alertA}},
         {1},
         1,
         1,
         compactJson(Json::array({alertSignature(alertA).toStdString()}))},
        {"a damaged unread list is replaced by the new alerts",
         {{"unread", "[{\"id\":1},7]"}},
         {{alertA}},
         {1},
         1,
         1,
         compactJson(Json::array({alertSignature(alertA).toStdString()}))},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        preferences = FakePreferencesStore();
        service.shown.clear();
        for (const auto &[which, text] : c.seeded)
            preferences.seed(which == "state" ? store_keys::alertStateKey("cfg")
                                              : store_keys::unreadAlertsKey("cfg"),
                             text);
        std::vector<int> got;
        for (const AlertList &alerts : c.fetches)
            got.push_back(QCoro::waitFor(
                tracking.notifyOnlyNewAlertsForConfig(config("cfg", "Centrale"), fetched(alerts))));
        EXPECT_EQ(got, c.wantNew);
        EXPECT_EQ(service.shown.size(), c.wantNotifications);
        EXPECT_EQ(unreadCount(), c.wantUnread);
        EXPECT_EQ(stateText(), c.wantState);
    }
}

TEST_F(AlertTrackingTest, StoredEntriesAreCompactWithTheSystemInFront) {
    const AlertObject own = alert(R"({"id":9,"systemName":"Own name","device":"D"})");
    QCoro::waitFor(tracking.notifyOnlyNewAlertsForConfig(config("cfg", "Centrale"), fetched({alertA, own})));
    EXPECT_EQ(
        unreadText(),
        R"([{"systemId":"cfg","systemName":"Centrale","id":1,"logType":"A","device":"D1","interface":"I","state":"S","time":"t1"},)"
        R"({"systemId":"cfg","systemName":"Own name","id":9,"device":"D"}])");
    ASSERT_EQ(service.shown.size(), 1);
    EXPECT_EQ(service.shown[0].title, "Alert: Centrale");
}

TEST_F(AlertTrackingTest, RemovingDropsEveryCopyAndNeverLeavesAnEmptyList) {
    QCoro::waitFor(tracking.appendUnreadAlerts(config("cfg", "Centrale"), {alertA, alertB, alertA, alertC}));
    QCoro::waitFor(tracking.removeUnreadAlerts("cfg", {alertSignature(alertA)}));
    const UnreadAlertList left = QCoro::waitFor(tracking.loadUnreadAlerts("cfg"));
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(alertSignature(left[0]), alertSignature(alertB));
    EXPECT_EQ(alertSignature(left[1]), alertSignature(alertC));

    QCoro::waitFor(tracking.removeUnreadAlerts("cfg", {alertSignature(alertB), alertSignature(alertC)}));
    EXPECT_FALSE(preferences.contains(store_keys::unreadAlertsKey("cfg")));
    QCoro::waitFor(tracking.saveUnreadAlerts("cfg", {}));
    EXPECT_FALSE(preferences.contains(store_keys::unreadAlertsKey("cfg")));
}

TEST_F(AlertTrackingTest, DamagedOrForeignStoredValuesReadAsEmpty) {
    struct Case {
        const char *name;
        QVariant stored;
        bool setIsEmpty; // a signature set is any JSON array, read by the text forms of its elements
    };
    // clang-format off
    const Case cases[] = {
        {"not json", QString("{{{"), true},
        {"an object", QString(R"({"id":1})"), true},
        {"an array with a number", QString("[{},1]"), false},
        {"the empty text", QString(), true},
        {"a truth value", QVariant(true), true},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        preferences.seed(store_keys::unreadAlertsKey("cfg"), c.stored);
        preferences.seed(store_keys::alertStateKey("cfg"), c.stored);
        EXPECT_EQ(unreadCount(), 0);
        EXPECT_EQ(QCoro::waitFor(tracking.getUnreadAlertsCountForConfigs({config("cfg", "Centrale")})), 0);
        EXPECT_EQ(QCoro::waitFor(tracking.loadPreviousAlertSet("cfg")).isEmpty(), c.setIsEmpty);
    }
}

TEST_F(AlertTrackingTest, CountsOnlySystemsWithAlertNotificationsOn) {
    QCoro::waitFor(tracking.appendUnreadAlerts(config("a", "A"), {alertA, alertB}));
    QCoro::waitFor(
        tracking.appendUnreadAlerts(config("off", "Off"), {alertA, alertB, alertC, alertA, alertB}));
    QCoro::waitFor(tracking.appendUnreadAlerts(config("c", "C"), {alertC}));
    EXPECT_EQ(QCoro::waitFor(tracking.getUnreadAlertsCountForConfigs(
                  {config("a", "A"), config("off", "Off", false), config("c", "C")})),
              3);
}

TEST_F(AlertTrackingTest, FailuresAreIgnoredAndTheAlertsStillCount) {
    service.showSucceeds = false;
    preferences.setFailing(FakePreferencesStore::Operation::writeText, store_keys::alertStateKey("cfg"));
    EXPECT_EQ(
        QCoro::waitFor(tracking.notifyOnlyNewAlertsForConfig(config("cfg", "Centrale"), fetched({alertA}))),
        1);
    EXPECT_EQ(unreadCount(), 1);
    // The set could not be stored, so the next fetch finds the alert new again.
    EXPECT_EQ(
        QCoro::waitFor(tracking.notifyOnlyNewAlertsForConfig(config("cfg", "Centrale"), fetched({alertA}))),
        1);
    EXPECT_EQ(unreadCount(), 2);
}

// The system is deleted while the tracking waits: from the first "no" on nothing more happens.
TEST_F(AlertTrackingTest, ASystemNoLongerWantedIsNeitherNotifiedNorWritten) {
    struct Case {
        const char *name;
        int wantedAnswers; // how many times "still wanted" says yes before it says no
        int wantShown;
    };
    const Case cases[] = {
        {"gone before its turn", 0, 0},
        {"gone while it was notified", 1, 1},
        {"gone while its list was appended", 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.shown.clear();
        int answers = 0;
        std::function<bool()> stillWanted = [&] { return answers++ < c.wantedAnswers; };
        const int fresh = QCoro::waitFor(tracking.notifyOnlyNewAlertsForConfig(
            config("cfg", "Centrale"), fetched({alertA, alertB}), std::move(stillWanted)));
        EXPECT_EQ(fresh, 0);
        EXPECT_EQ(service.shown.size(), c.wantShown);
        EXPECT_EQ(stateText(), "<absent>");
        if (c.wantedAnswers < 2) {
            EXPECT_EQ(unreadText(), "<absent>");
        }
        QCoro::waitFor(tracking.clearStoredAlertData("cfg"));
    }
}

TEST_F(AlertTrackingTest, ClearingRemovesBothKeys) {
    QCoro::waitFor(tracking.notifyOnlyNewAlertsForConfig(config("cfg", "Centrale"), fetched({alertA})));
    QCoro::waitFor(tracking.clearStoredAlertData("cfg"));
    EXPECT_FALSE(preferences.contains(store_keys::alertStateKey("cfg")));
    EXPECT_FALSE(preferences.contains(store_keys::unreadAlertsKey("cfg")));
    EXPECT_EQ(unreadCount(), 0);
}

TEST_F(AlertTrackingTest, TheStoreStaysTheSourceOfTruthBehindTheCache) {
    QCoro::waitFor(tracking.appendUnreadAlerts(config("cfg", "Centrale"), {alertA}));
    EXPECT_EQ(unreadCount(), 1);
    // Another writer (an older release, the background task in another process) changes the text.
    preferences.seed(store_keys::unreadAlertsKey("cfg"), QString("[{\"id\":1},{\"id\":2},{\"id\":3}]"));
    EXPECT_EQ(unreadCount(), 3);
}

// Writes that take a while, so that sequences on the same key would overlap without their turns.
class SerialisedSequencesTest : public AlertTrackingTest {
protected:
    SerialisedSequencesTest()
        : AlertTrackingTest(slow) {}
    testing::SlowWritePreferences slow{preferences};
};

TEST_F(SerialisedSequencesTest, AnAppendAndARemovalOnOneListKeepBothChanges) {
    QCoro::waitFor(tracking.appendUnreadAlerts(config("cfg", "Centrale"), {alertA}));
    // Unserialised, the removal would read [A] while the append's write of [A, B] is under way,
    // and write back the empty list over it: B would be lost.
    auto append = tracking.appendUnreadAlerts(config("cfg", "Centrale"), {alertB});
    auto removal = tracking.removeUnreadAlerts("cfg", {alertSignature(alertA)});
    QCoro::waitFor(std::move(append));
    QCoro::waitFor(std::move(removal));
    const UnreadAlertList left = QCoro::waitFor(tracking.loadUnreadAlerts("cfg"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(alertSignature(left[0]), alertSignature(alertB));
}

TEST_F(SerialisedSequencesTest, TwoPollsOfOneSystemTakeAnAlertAsNewOnce) {
    auto foreground = tracking.notifyOnlyNewAlertsForConfig(config("cfg", "Centrale"), fetched({alertA}));
    auto background = tracking.notifyOnlyNewAlertsForConfig(config("cfg", "Centrale"), fetched({alertA}));
    const int fresh = QCoro::waitFor(std::move(foreground)) + QCoro::waitFor(std::move(background));
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(service.shown.size(), 1);
    EXPECT_EQ(unreadCount(), 1);
}

TEST_F(SerialisedSequencesTest, ClearingWaitsForATrackingUnderWay) {
    // Unserialised, the tracking's last write (the signature set) would land after the removal.
    auto tracked = tracking.notifyOnlyNewAlertsForConfig(config("cfg", "Centrale"), fetched({alertA}));
    auto clear = tracking.clearStoredAlertData("cfg");
    QCoro::waitFor(std::move(tracked));
    QCoro::waitFor(std::move(clear));
    EXPECT_FALSE(preferences.contains(store_keys::alertStateKey("cfg")));
    EXPECT_FALSE(preferences.contains(store_keys::unreadAlertsKey("cfg")));
}

} // namespace
} // namespace nubrela
