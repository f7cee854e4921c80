/*
 * Follows fetched alerts through AlertTracking: they are compared by signature with the set of the
 * previous fetch, notified when new, added to the unread list, and stored together with the new
 * set in one commit. The lists in memory lead while the program runs; the store may refuse, lag
 * behind or be unreadable, and then changes are kept and retried. The tests look at both sides,
 * through the tracking and directly in the fake preferences. A second fixture slows the writes
 * down to show that sequences on one system take turns.
 */
#include "monitoring_fixtures.h"

#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"
#include "tests/support/event_loop_waits.h"

#include <QCoro/QCoroTask>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using testing::alert;
using testing::config;

// The three alerts differ in id, device and time, so they have three different signatures and none
// can pass for another.
const AlertObject alertA =
    alert(R"({"id":1,"logType":"A","device":"D1","interface":"I","state":"S","time":"t1"})");
const AlertObject alertB =
    alert(R"({"id":2,"logType":"A","device":"D2","interface":"I","state":"S","time":"t2"})");
const AlertObject alertC =
    alert(R"({"id":3,"logType":"A","device":"D3","interface":"I","state":"S","time":"t3"})");

AlertPollResult fetched(AlertList alerts) {
    // Initialisers in braces are evaluated from left to right, so the size is read before the list
    // is moved away. An empty list gives 0, which the tests use for a failed fetch.
    return {qint64(alerts.size()), std::move(alerts)};
}

// Reads the stored text without going through the tracking, whose lists in memory could hide what
// was really written. Text that is not a JSON array, such as the "<absent>" of the helpers below,
// gives an empty list.
UnreadAlertList decodeUnread(const QString &text) {
    const std::optional<Json> decoded = parseJson(text);
    UnreadAlertList entries;
    if (decoded && decoded->is_array())
        for (const Json &element : *decoded) entries.append(element);
    return entries;
}

class AlertTrackingTest : public ::testing::Test {
protected:
    AlertTrackingTest()
        : AlertTrackingTest(preferences) {}
    // Lets a derived fixture put another store between the tracking and the preferences, while the
    // helpers below go on reading the preferences themselves.
    explicit AlertTrackingTest(PreferencesStore &store)
        : notifications(service, badge, QStringLiteral("en"))
        , tracking(store, notifications) {}

    QString unreadText(const QString &id = QStringLiteral("cfg")) const {
        // A missing key gets a text of its own, so that it cannot be confused with a stored empty
        // list, "[]".
        return preferences.readText(store_keys::unreadAlertsKey(id)).value_or(QStringLiteral("<absent>"));
    }
    QString stateText(const QString &id = QStringLiteral("cfg")) const {
        return preferences.readText(store_keys::alertStateKey(id)).value_or(QStringLiteral("<absent>"));
    }
    qsizetype unreadCount(const QString &id = QStringLiteral("cfg")) {
        // Asks the tracking, so it sees the lists in memory, whereas unreadText() sees what has
        // reached the store.
        return QCoro::waitFor(tracking.loadUnreadAlerts(id)).size();
    }

    FakePreferencesStore preferences;
    FakeNotificationService service;
    FakeBadgeService badge;
    // Declared after the two services it refers to and before the tracking that refers to it:
    // members are built in this order and destroyed in reverse.
    AlertNotifications notifications;
    AlertTracking tracking;
};

TEST_F(AlertTrackingTest, FetchSequences) {
    const QString setOfThree =
        compactJson(Json::array({alertSignature(alertA).toStdString(), alertSignature(alertB).toStdString(),
                                 alertSignature(alertC).toStdString()}));
    struct Case {
        const char *name;
        // In the damaged unread list, [{"id":1},7], the 7 is not an object and makes the whole
        // list invalid. The object beside it is dropped too, so the count after one new alert is 1
        // and not 2.
        std::vector<std::pair<QString, QString>> seeded; // key suffix "state" or "unread", text
        std::vector<AlertList> fetches;                  // an empty one stands for a failed fetch
        // One number for each fetch: how many of its alerts were missing from the set of the fetch
        // before. For A, B, C, then nothing, then A, B, C this is 3, 0, 3, since the empty fetch
        // stored an empty set. Twins count as 2, because alerts are counted here and not
        // signatures.
        std::vector<int> wantNew;
        // One notification for each fetch with something new, however many alerts it brings: 3, 0,
        // 3 gives two.
        int wantNotifications;
        // The unread list grows by signatures it does not hold yet. With A, then B, then A again,
        // the second A is new and notified, but its entry is still there, so the count stays at 2.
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
        {"a failed fetch between: all new again, and unread once",
         {},
         {{alertA, alertB, alertC}, {}, {alertA, alertB, alertC}},
         {3, 0, 3},
         2,
         3,
         setOfThree},
        {"a failed fetch stores the empty set", {}, {{alertA}, {}}, {1, 0}, 1, 1, QStringLiteral("[]")},
        {"twins share one signature and are unread once",
         {},
         {{alertA, alertA}},
         {2},
         1,
         1,
         compactJson(Json::array({alertSignature(alertA).toStdString()}))},
        {"new means not in the last fetch; an alert still unread is not appended again",
         {},
         {{alertA}, {alertB}, {alertA}},
         {1, 1, 1},
         3,
         2,
         compactJson(Json::array({alertSignature(alertA).toStdString()}))},
        {"a damaged stored set reads as empty",
         {{QStringLiteral("state"), QStringLiteral("not json")}},
         {{alertA}},
         {1},
         1,
         1,
         compactJson(Json::array({alertSignature(alertA).toStdString()}))},
        {"a damaged unread list is replaced by the new alerts",
         {{QStringLiteral("unread"), QStringLiteral("[{\"id\":1},7]")}},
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
            preferences.seed(which == QStringLiteral("state")
                                 ? store_keys::alertStateKey(QStringLiteral("cfg"))
                                 : store_keys::unreadAlertsKey(QStringLiteral("cfg")),
                             text);
        // Made after the seeding and anew for each case: a tracking keeps its lists in memory once
        // it has read them and would not see the seeded texts.
        AlertTracking fresh(preferences, notifications);
        std::vector<int> got;
        for (const AlertList &alerts : c.fetches)
            got.push_back(QCoro::waitFor(fresh.notifyOnlyNewAlertsForConfig(
                config(QStringLiteral("cfg"), QStringLiteral("Centrale")), fetched(alerts))));
        EXPECT_EQ(got, c.wantNew);
        EXPECT_EQ(service.shown.size(), c.wantNotifications);
        EXPECT_EQ(QCoro::waitFor(fresh.loadUnreadAlerts(QStringLiteral("cfg"))).size(), c.wantUnread);
        // The same count is asked of the store, so the list in memory and the written one must
        // agree after the last fetch.
        EXPECT_EQ(decodeUnread(unreadText()).size(), c.wantUnread);
        EXPECT_EQ(stateText(), c.wantState);
    }
}

TEST_F(AlertTrackingTest, StoredEntriesAreCompactWithTheSystemInFront) {
    const AlertObject own = alert(R"({"id":9,"systemName":"Own name","device":"D"})");
    QCoro::waitFor(tracking.notifyOnlyNewAlertsForConfig(
        config(QStringLiteral("cfg"), QStringLiteral("Centrale")), fetched({alertA, own})));
    // Both alerts get the system's id and name in front, but the second keeps the systemName it
    // brought along. The text is written without spaces.
    EXPECT_EQ(
        unreadText(),
        QStringLiteral(
            R"([{"systemId":"cfg","systemName":"Centrale","id":1,"logType":"A","device":"D1","interface":"I","state":"S","time":"t1"},)"
            R"({"systemId":"cfg","systemName":"Own name","id":9,"device":"D"}])"));
    ASSERT_EQ(service.shown.size(), 1);
    // The title names the configuration, not the name that one of the alerts carries.
    EXPECT_EQ(service.shown[0].title, QStringLiteral("Alert: Centrale"));
}

TEST_F(AlertTrackingTest, RemovingDropsEveryCopyAndNeverLeavesAnEmptyList) {
    QCoro::waitFor(tracking.appendUnreadAlerts(config(QStringLiteral("cfg"), QStringLiteral("Centrale")),
                                               {alertA, alertB, alertA, alertC}));
    // Removal goes by signature, so no entry for A may remain although it was handed in twice; B
    // and C keep their order.
    QCoro::waitFor(tracking.removeUnreadAlerts(QStringLiteral("cfg"), {alertSignature(alertA)}));
    const UnreadAlertList left = QCoro::waitFor(tracking.loadUnreadAlerts(QStringLiteral("cfg")));
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(alertSignature(left[0]), alertSignature(alertB));
    EXPECT_EQ(alertSignature(left[1]), alertSignature(alertC));

    QCoro::waitFor(
        tracking.removeUnreadAlerts(QStringLiteral("cfg"), {alertSignature(alertB), alertSignature(alertC)}));
    // With the last entry the key itself goes, instead of an empty list being stored. Saving an
    // empty list directly has the same effect.
    EXPECT_FALSE(preferences.contains(store_keys::unreadAlertsKey(QStringLiteral("cfg"))));
    QCoro::waitFor(tracking.saveUnreadAlerts(QStringLiteral("cfg"), {}));
    EXPECT_FALSE(preferences.contains(store_keys::unreadAlertsKey(QStringLiteral("cfg"))));
}

TEST_F(AlertTrackingTest, DamagedOrForeignStoredValuesReadAsEmpty) {
    struct Case {
        const char *name;
        QVariant stored;
        bool setIsEmpty; // a signature set is any JSON array, read by the text forms of its elements
    };
    // clang-format off
    const Case cases[] = {
        {"not json", QStringLiteral("{{{"), true},
        {"an object", QString(QStringLiteral(R"({"id":1})")), true},
        {"an array with a number", QStringLiteral("[{},1]"), false},
        {"the empty text", QString(), true},
        {"a truth value", QVariant(true), true},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same value is put under both keys, because the two readers differ: [{},1] is void as
        // an unread list, where each element must be an object, but it is a signature set that is
        // not empty.
        preferences.seed(store_keys::unreadAlertsKey(QStringLiteral("cfg")), c.stored);
        preferences.seed(store_keys::alertStateKey(QStringLiteral("cfg")), c.stored);
        AlertTracking fresh(preferences, notifications);
        EXPECT_EQ(QCoro::waitFor(fresh.loadUnreadAlerts(QStringLiteral("cfg"))).size(), 0);
        EXPECT_EQ(QCoro::waitFor(fresh.getUnreadAlertsCountForConfigs(
                      {config(QStringLiteral("cfg"), QStringLiteral("Centrale"))})),
                  0);
        EXPECT_EQ(QCoro::waitFor(fresh.loadPreviousAlertSet(QStringLiteral("cfg"))).isEmpty(), c.setIsEmpty);
    }
}

TEST_F(AlertTrackingTest, CountsOnlySystemsWithAlertNotificationsOn) {
    QCoro::waitFor(
        tracking.appendUnreadAlerts(config(QStringLiteral("a"), QStringLiteral("A")), {alertA, alertB}));
    QCoro::waitFor(tracking.appendUnreadAlerts(config(QStringLiteral("off"), QStringLiteral("Off")),
                                               {alertA, alertB, alertC, alertA, alertB}));
    QCoro::waitFor(tracking.appendUnreadAlerts(config(QStringLiteral("c"), QStringLiteral("C")), {alertC}));
    // The list of "off" is stored, but its notifications are switched off in the configuration
    // given here, so it adds nothing: 2 for "a" and 1 for "c" make 3.
    EXPECT_EQ(QCoro::waitFor(tracking.getUnreadAlertsCountForConfigs(
                  {config(QStringLiteral("a"), QStringLiteral("A")),
                   config(QStringLiteral("off"), QStringLiteral("Off"), false),
                   config(QStringLiteral("c"), QStringLiteral("C"))})),
              3);
}

// The store refuses: nothing notified is lost or notified twice, the lists in memory go on, and
// the kept commit lands once the store takes it, with what changed meanwhile.
TEST_F(AlertTrackingTest, AFailedCommitIsKeptAndLandsWithTheLaterChanges) {
    struct Case {
        const char *name;
        // Makes the store refuse, called once the tracking exists and before its first commit.
        std::function<void(FakePreferencesStore &)> refuse;
        StoreFailure wantFailure;
    };
    const Case cases[] = {
        {"the whole store refuses, disk full",
         [](FakePreferencesStore &store) { store.setCommitFailure(StoreFailure::diskFull); },
         StoreFailure::diskFull},
        {"only the seen set is refused",
         [](FakePreferencesStore &store) {
             // Just the write of the seen set fails. The unread list must stay out of the store as
             // well, since both belong to one transaction.
             store.setFailing(FakePreferencesStore::Operation::writeText,
                              store_keys::alertStateKey(QStringLiteral("cfg")));
         },
         StoreFailure::other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        preferences = FakePreferencesStore();
        service.shown.clear();
        AlertTracking fresh(preferences, notifications);
        int failureChanges = 0;
        QObject::connect(&fresh, &AlertTracking::storeFailureChanged, [&] { ++failureChanges; });
        c.refuse(preferences);

        // The alert counts as new and is notified although nothing could be stored: a refusing
        // store must not silence it.
        EXPECT_EQ(QCoro::waitFor(fresh.notifyOnlyNewAlertsForConfig(
                      config(QStringLiteral("cfg"), QStringLiteral("Centrale")), fetched({alertA}))),
                  1);
        // One transaction: the unread list did not go in without the seen set, nor the other way.
        EXPECT_EQ(unreadText(), QStringLiteral("<absent>"));
        EXPECT_EQ(stateText(), QStringLiteral("<absent>"));
        EXPECT_EQ(fresh.storeFailure(), c.wantFailure);
        // What was refused is kept, to be tried again with the lists as they are by then.
        EXPECT_EQ(fresh.keptCommitCount(), 1);
        // Still refused: the alert is not new again, the next one joins the kept lists.
        EXPECT_EQ(QCoro::waitFor(fresh.notifyOnlyNewAlertsForConfig(
                      config(QStringLiteral("cfg"), QStringLiteral("Centrale")), fetched({alertA, alertB}))),
                  1);
        // One notification for A and one for B. The seen set in memory already holds A, so it is
        // not notified again while the store lags behind.
        EXPECT_EQ(service.shown.size(), 2);
        // The list in memory holds both alerts while the store still has none.
        EXPECT_EQ(QCoro::waitFor(fresh.loadUnreadAlerts(QStringLiteral("cfg"))).size(), 2);
        EXPECT_EQ(unreadText(), QStringLiteral("<absent>"));

        // Each case sets one of the two kinds of refusal, so both are taken back here.
        preferences.setCommitFailure(StoreFailure::none);
        preferences.clearFailures();
        QCoro::waitFor(fresh.retryKeptCommits());
        EXPECT_EQ(fresh.storeFailure(), StoreFailure::none);
        EXPECT_EQ(fresh.keptCommitCount(), 0);
        // The signal comes when the failure changes, not with each refused commit: the second
        // refusal had the same cause and told nothing new.
        EXPECT_EQ(failureChanges, 2); // the notice came once and went once
        const UnreadAlertList stored = decodeUnread(unreadText());
        // The retry writes the present lists, so B, which came after the first refusal, lands
        // together with A and in the order of arrival.
        ASSERT_EQ(stored.size(), 2);
        EXPECT_EQ(alertSignature(stored[0]), alertSignature(alertA));
        EXPECT_EQ(alertSignature(stored[1]), alertSignature(alertB));
        EXPECT_EQ(stateText(), compactJson(Json::array({alertSignature(alertA).toStdString(),
                                                        alertSignature(alertB).toStdString()})));
    }
}

// The back-off tries again by itself: no cycle is needed for a kept commit to land.
TEST_F(AlertTrackingTest, TheBackOffRetriesWithoutACycle) {
    // The pause between retries starts at 1 ms and is held to 4 ms, so that several retries fit
    // into a short test.
    Durations quick;
    quick.alertStoreRetryFirst = std::chrono::milliseconds(1);
    quick.alertStoreRetryLongest = std::chrono::milliseconds(4);
    AlertTracking fresh(preferences, notifications, quick);
    preferences.setCommitFailure(StoreFailure::lockedByAnotherProgram);
    QCoro::waitFor(fresh.notifyOnlyNewAlertsForConfig(
        config(QStringLiteral("cfg"), QStringLiteral("Centrale")), fetched({alertA})));
    EXPECT_EQ(fresh.storeFailure(), StoreFailure::lockedByAnotherProgram);
    // Refused a few more times, each a retry of its own.
    const int refusedSoFar = preferences.commitCount();
    // Refused attempts are counted too. The tracking is not called in the meantime, so three more
    // of them can come from its own timer alone. The 30 seconds are an upper limit; the wait ends
    // as soon as the condition holds.
    ASSERT_TRUE(testing::waitUntil([&] { return preferences.commitCount() >= refusedSoFar + 3; },
                                   std::chrono::seconds(30)));
    preferences.setCommitFailure(StoreFailure::none);
    ASSERT_TRUE(testing::waitUntil([&] { return fresh.storeFailure() == StoreFailure::none; },
                                   std::chrono::seconds(30)));
    EXPECT_EQ(decodeUnread(unreadText()).size(), 1);
}

// A store that cannot be read at first: this run notifies once, and when the store answers its
// lists are merged with what happened meanwhile instead of being written over.
TEST_F(AlertTrackingTest, ListsThatCouldNotBeReadAreMergedOnceTheyCan) {
    const AlertObject stored =
        alert(R"({"id":7,"logType":"A","device":"Old","interface":"I","state":"S","time":"t0"})");
    // The store holds an old alert and B, and the fetches below bring A and B: one alert known to
    // the store alone, one to both sides and one that is new.
    preferences.seed(
        store_keys::unreadAlertsKey(QStringLiteral("cfg")),
        compactJson(Json::array(
            {unreadEntryFor(QStringLiteral("cfg"), QStringLiteral("Centrale"), stored).toJson(),
             unreadEntryFor(QStringLiteral("cfg"), QStringLiteral("Centrale"), alertB).toJson()})));
    preferences.setReadsFail(true);
    AlertTracking fresh(preferences, notifications);
    // B is reported as new along with A, because the stored lists cannot be consulted while reads
    // fail.
    EXPECT_EQ(QCoro::waitFor(fresh.notifyOnlyNewAlertsForConfig(
                  config(QStringLiteral("cfg"), QStringLiteral("Centrale")), fetched({alertA, alertB}))),
              2);
    // The second fetch finds both in the set kept in memory. Without it, each poll would notify
    // them again for as long as the store stays unreadable.
    EXPECT_EQ(QCoro::waitFor(fresh.notifyOnlyNewAlertsForConfig(
                  config(QStringLiteral("cfg"), QStringLiteral("Centrale")), fetched({alertA, alertB}))),
              0);
    EXPECT_EQ(service.shown.size(), 1);
    EXPECT_EQ(fresh.storeFailure(), StoreFailure::unreadable);
    // B is removed before the stored list has been seen. The removal has to be remembered and
    // applied to the stored entries later, or the merge would bring B back.
    QCoro::waitFor(fresh.removeUnreadAlerts(QStringLiteral("cfg"), {alertSignature(alertB)}));

    preferences.setReadsFail(false);
    QCoro::waitFor(fresh.retryKeptCommits());
    EXPECT_EQ(fresh.storeFailure(), StoreFailure::none);
    const UnreadAlertList merged = decodeUnread(unreadText());
    ASSERT_EQ(merged.size(), 2); // the stored one kept, B read meanwhile, A once
    // The stored entries come first, then those added in this run: Old and B from the store, A
    // from memory, and B taken out as read.
    EXPECT_EQ(alertSignature(merged[0]), alertSignature(stored));
    EXPECT_EQ(alertSignature(merged[1]), alertSignature(alertA));
}

// The system is deleted while the tracking waits: from the first "no" on nothing more happens.
TEST_F(AlertTrackingTest, ASystemNoLongerWantedIsNeitherNotifiedNorWritten) {
    struct Case {
        const char *name;
        // The question is asked before the work starts, after the lists are read and after the
        // notification. With 1 the second answer is no and nothing is shown; with 2 the third is
        // no, so the notification is out but nothing may be stored.
        int wantedAnswers; // how many times "still wanted" says yes before it says no
        int wantShown;
    };
    const Case cases[] = {
        {"gone before its turn", 0, 0},
        {"gone while its lists were read", 1, 0},
        {"gone while it was notified", 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.shown.clear();
        int answers = 0;
        // The counter goes up with each question and is not set back, so after the first no the
        // answer stays no.
        std::function<bool()> stillWanted = [&] { return answers++ < c.wantedAnswers; };
        const int fresh = QCoro::waitFor(
            tracking.notifyOnlyNewAlertsForConfig(config(QStringLiteral("cfg"), QStringLiteral("Centrale")),
                                                  fetched({alertA, alertB}), std::move(stillWanted)));
        // Even with a notification already shown the result is 0, because none of the alerts were
        // taken in.
        EXPECT_EQ(fresh, 0);
        EXPECT_EQ(service.shown.size(), c.wantShown);
        EXPECT_EQ(stateText(), QStringLiteral("<absent>"));
        EXPECT_EQ(unreadText(), QStringLiteral("<absent>"));
        // All cases share the fixture's tracking, so its lists are cleared before the next one.
        QCoro::waitFor(tracking.clearStoredAlertData(QStringLiteral("cfg")));
    }
}

TEST_F(AlertTrackingTest, ClearingRemovesBothKeys) {
    QCoro::waitFor(tracking.notifyOnlyNewAlertsForConfig(
        config(QStringLiteral("cfg"), QStringLiteral("Centrale")), fetched({alertA})));
    QCoro::waitFor(tracking.clearStoredAlertData(QStringLiteral("cfg")));
    EXPECT_FALSE(preferences.contains(store_keys::alertStateKey(QStringLiteral("cfg"))));
    EXPECT_FALSE(preferences.contains(store_keys::unreadAlertsKey(QStringLiteral("cfg"))));
    // The list in memory is cleared along with the two keys; otherwise the count would still be 1
    // and a later commit could write the old entries back.
    EXPECT_EQ(unreadCount(), 0);
}

TEST_F(AlertTrackingTest, TheListsInMemoryAreTheTruthWhileTheProgramRuns) {
    QCoro::waitFor(
        tracking.appendUnreadAlerts(config(QStringLiteral("cfg"), QStringLiteral("Centrale")), {alertA}));
    EXPECT_EQ(unreadCount(), 1);
    // Changed behind this run's back: this run keeps its own lists, a new one reads the store's.
    preferences.seed(store_keys::unreadAlertsKey(QStringLiteral("cfg")),
                     QStringLiteral("[{\"id\":1},{\"id\":2},{\"id\":3}]"));
    // Three entries are in the store by now, but this tracking has read its list already and does
    // not look again.
    EXPECT_EQ(unreadCount(), 1);
    // Stands for the next start of the program, which has nothing in memory and takes the three
    // entries from the store.
    AlertTracking next(preferences, notifications);
    EXPECT_EQ(QCoro::waitFor(next.loadUnreadAlerts(QStringLiteral("cfg"))).size(), 3);
}

TEST_F(AlertTrackingTest, WhatIsTakenInIsCountedAndToldWhileItsCommitWaits) {
    const Configuration system = config(QStringLiteral("cfg"), QStringLiteral("Centrale"));
    QCoro::waitFor(tracking.notifyOnlyNewAlertsForConfig(system, fetched({alertA})));
    QStringList told;
    // Reads the list inside the signal: it must already hold the change when unreadChanged is
    // sent, since a listener asks for the count at that moment.
    QObject::connect(&tracking, &AlertTracking::unreadChanged, [&](const QString &id) {
        told << QStringLiteral("%1 %2").arg(id).arg(tracking.unreadAlertsNow(id).size());
    });

    // As behind another program's lock: the commit of B waits, the count and the list do not.
    preferences.holdCommits(true);
    // Releases the held commit as well when a failed assertion leaves the test early.
    const auto release = qScopeGuard([this] { preferences.holdCommits(false); });
    // Started but not awaited, as waiting here would last as long as the commit is held.
    auto tracked = tracking.notifyOnlyNewAlertsForConfig(system, fetched({alertA, alertB}));
    ASSERT_TRUE(testing::waitUntil([&] { return preferences.waitingCommitCount() == 1; }))
        << "the held commit";
    // One signal, sent while the commit still waits, with A and B already in the list.
    EXPECT_EQ(told, QStringList{QStringLiteral("cfg 2")});
    EXPECT_EQ(tracking.unreadAlertsNow(QStringLiteral("cfg")).size(), 2);
    auto counting = tracking.getUnreadAlertsCountForConfigs({system});
    // The count has to become ready while the commit is held; if it queued behind the tracking, it
    // would stay pending until the release.
    ASSERT_TRUE(testing::waitUntil([&] { return counting.isReady(); })) << "the count, with the commit held";
    EXPECT_EQ(QCoro::waitFor(std::move(counting)), 2);

    preferences.holdCommits(false);
    // Only B was missing from the previous set, so the result is 1. It arrives once the commit has
    // gone through.
    EXPECT_EQ(QCoro::waitFor(std::move(tracked)), 1);
    EXPECT_EQ(decodeUnread(unreadText()).size(), 2);
    // The landing of the commit changes nothing in the list, so no second signal is sent.
    EXPECT_EQ(told, QStringList{QStringLiteral("cfg 2")});
}

// Writes that take a while, so that sequences on the same key would overlap without their turns.
class SerialisedSequencesTest : public AlertTrackingTest {
protected:
    // The base is built before the member slow, so its constructor may do no more than keep the
    // reference to it.
    SerialisedSequencesTest()
        : AlertTrackingTest(slow) {}
    testing::SlowWritePreferences slow{preferences};
};

TEST_F(SerialisedSequencesTest, AnAppendAndARemovalOnOneListKeepBothChanges) {
    QCoro::waitFor(
        tracking.appendUnreadAlerts(config(QStringLiteral("cfg"), QStringLiteral("Centrale")), {alertA}));
    // Unserialised, the removal would read [A] while the append's write of [A, B] is under way,
    // and write back the empty list over it: B would be lost.
    auto append =
        tracking.appendUnreadAlerts(config(QStringLiteral("cfg"), QStringLiteral("Centrale")), {alertB});
    // Started while the append is still under way. The append asked first and goes first, so the
    // removal works on [A, B] and leaves [B].
    auto removal = tracking.removeUnreadAlerts(QStringLiteral("cfg"), {alertSignature(alertA)});
    QCoro::waitFor(std::move(append));
    QCoro::waitFor(std::move(removal));
    const UnreadAlertList left = QCoro::waitFor(tracking.loadUnreadAlerts(QStringLiteral("cfg")));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(alertSignature(left[0]), alertSignature(alertB));
}

TEST_F(SerialisedSequencesTest, TwoPollsOfOneSystemTakeAnAlertAsNewOnce) {
    auto foreground = tracking.notifyOnlyNewAlertsForConfig(
        config(QStringLiteral("cfg"), QStringLiteral("Centrale")), fetched({alertA}));
    auto background = tracking.notifyOnlyNewAlertsForConfig(
        config(QStringLiteral("cfg"), QStringLiteral("Centrale")), fetched({alertA}));
    // The sum counts the alert once whichever of the two polls had the first turn. Without turns
    // both would compare with the same empty set and give 1 + 1.
    const int fresh = QCoro::waitFor(std::move(foreground)) + QCoro::waitFor(std::move(background));
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(service.shown.size(), 1);
    EXPECT_EQ(unreadCount(), 1);
}

TEST_F(SerialisedSequencesTest, ClearingWaitsForATrackingUnderWay) {
    // Unserialised, the tracking's last write (the signature set) would land after the removal.
    auto tracked = tracking.notifyOnlyNewAlertsForConfig(
        config(QStringLiteral("cfg"), QStringLiteral("Centrale")), fetched({alertA}));
    // Asked for while the tracking still has its write ahead. The clearing must take its turn
    // after that write, so that both keys are gone at the end.
    auto clear = tracking.clearStoredAlertData(QStringLiteral("cfg"));
    QCoro::waitFor(std::move(tracked));
    QCoro::waitFor(std::move(clear));
    EXPECT_FALSE(preferences.contains(store_keys::alertStateKey(QStringLiteral("cfg"))));
    EXPECT_FALSE(preferences.contains(store_keys::unreadAlertsKey(QStringLiteral("cfg"))));
}

} // namespace
} // namespace nubrela
