// The history as the alert tracking writes it: one row per alert received, with when it was
// notified (or that a mute held it back) and when it was read; and one row still when the
// program is killed between the notification and its stores, and sees the alert again as new
// after the restart.
#include "app/monitoring/alert_mutes.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/local_preferences_store.h"
#include "app/platform/sqlite_alert_history.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace nubrela;

namespace {

AlertObject alert(int id, const char *device) {
    return Json{{"id", id},           {"logType", "A"},
                {"device", device},   {"interface", "Zona 1"},
                {"state", "ALLARME"}, {"time", "2026-12-24 22:0" + std::to_string(id)}};
}

Configuration system() {
    Configuration::Fields fields;
    fields.id = QStringLiteral("sys-1");
    fields.name = QStringLiteral("Magazzino");
    fields.enableAlertNotifications = true;
    return Configuration(fields);
}

const QDateTime kTrackingNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);

// One run of the program: its stores on the folder's files, its tracking with the history.
struct ProgramRun {
    explicit ProgramRun(const QTemporaryDir &dir)
        : store(dir.filePath(QStringLiteral("Nubrela.ini")))
        , history(store.alertData().databasePath())
        , mutes(store)
        , notifications(service, badge, QStringLiteral("en"))
        , tracking(store, notifications) {
        notifications.setMutes(&mutes);
        tracking.setHistory(&history, [] { return kTrackingNow; });
    }

    int fetch(AlertList alerts, std::function<bool()> stillWanted = {}) {
        AlertPollResult result{qint64(alerts.size()), std::move(alerts)};
        return QCoro::waitFor(
            tracking.notifyOnlyNewAlertsForConfig(system(), std::move(result), std::move(stillWanted)));
    }
    // The history is written without the tracking waiting for it; its writes keep their order, so
    // an empty one asked for now is done once those before it are.
    QList<AlertHistoryRow> rows() {
        QCoro::waitFor(history.record({}));
        return QCoro::waitFor(history.page({}, std::nullopt, 100)).rows;
    }

    LocalPreferencesStore store;
    SqliteAlertHistory history;
    AlertMutes mutes;
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertNotifications notifications;
    AlertTracking tracking;
};

TEST(TrackingHistoryTest, EachNewAlertIsRecordedOnceWithItsNotificationAndItsReading) {
    QTemporaryDir dir;
    ProgramRun run(dir);
    ASSERT_EQ(run.fetch({alert(1, "Porta")}), 1);
    ASSERT_EQ(run.fetch({alert(1, "Porta"), alert(2, "Finestra")}), 1);
    ASSERT_EQ(run.fetch({alert(1, "Porta"), alert(2, "Finestra")}), 0);

    QList<AlertHistoryRow> rows = run.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).signature, alertSignature(alert(2, "Finestra")));
    EXPECT_EQ(rows.at(1).membersJson, alert(1, "Porta").compactJson());
    EXPECT_EQ(rows.at(1).systemName, QStringLiteral("Magazzino"));
    EXPECT_EQ(rows.at(1).receivedAt, kTrackingNow.toMSecsSinceEpoch());
    EXPECT_EQ(rows.at(1).notifiedAt, kTrackingNow.toMSecsSinceEpoch());
    EXPECT_FALSE(rows.at(1).readAt);

    QCoro::waitFor(run.tracking.removeUnreadAlerts(system().id(), {alertSignature(alert(1, "Porta"))}));
    rows = run.rows();
    EXPECT_EQ(rows.at(1).readAt, kTrackingNow.toMSecsSinceEpoch());
    EXPECT_FALSE(rows.at(0).readAt);
}

TEST(TrackingHistoryTest, AnAlertHeldBackByAMuteIsRecordedAsMuted) {
    QTemporaryDir dir;
    ProgramRun run(dir);
    QCoro::waitFor(run.mutes.muteUntilUnmuted(system().id()));
    ASSERT_EQ(run.fetch({alert(1, "Porta")}), 1);
    EXPECT_TRUE(run.service.shown.isEmpty());
    const QList<AlertHistoryRow> rows = run.rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.at(0).muted);
    EXPECT_FALSE(rows.at(0).notifiedAt);
}

TEST(TrackingHistoryTest, AKillAnywhereAfterTheNotificationLeavesOneRowPerAlert) {
    // The tracking asks whether it is still wanted after each of its waits: the first answer "no"
    // stands for the program killed at that point, with nothing after it done. The third question
    // comes right after the notification, before the one commit of the lists and the history.
    struct Case {
        const char *where;
        int answersBeforeKill;
    };
    const Case cases[] = {
        {"right after the notification", 2},
        {"not killed", 1'000},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        {
            ProgramRun first(dir);
            int answers = 0;
            first.fetch({alert(1, "Porta"), alert(2, "Finestra")},
                        [&] { return answers++ < c.answersBeforeKill; });
            ASSERT_EQ(first.service.shown.size(), 1) << c.where;
        }
        ProgramRun restarted(dir);
        const int renotified = restarted.fetch({alert(1, "Porta"), alert(2, "Finestra")});
        EXPECT_EQ(renotified, c.answersBeforeKill < 1'000 ? 2 : 0) << c.where;
        restarted.fetch({alert(1, "Porta"), alert(2, "Finestra")});
        const QList<AlertHistoryRow> rows = restarted.rows();
        ASSERT_EQ(rows.size(), 2) << c.where;
        EXPECT_NE(rows.at(0).signature, rows.at(1).signature) << c.where;
    }
}

} // namespace
