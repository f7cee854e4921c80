/*
 * Drives the notification, badge and beep code against fakes that record what they are asked to
 * do, so the checks read counters and call lists. AlertNotifications hands texts to the
 * notification service, which it starts on demand, and counts to the badge service; AlertBeep owns
 * its sound player and prepares it before the first sound. Each coroutine is run to its end with
 * QCoro::waitFor before the records are read.
 */
#include "monitoring_fixtures.h"

#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/platform/testing/fake_alert_sound_player.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using testing::alert;
using testing::config;
using Start = NotificationService::StartResult;

TEST(EnsureNotificationsReady, StartsOncePerProcessAndRetriesOnlyAFailedAttempt) {
    struct Case {
        const char *name;
        Start answer;
        bool wantOk;
        // Both calls go to the same AlertNotifications: 1 means the first answer was remembered, 2
        // that the service was asked again. A refusal is an answer and counts as ready; a failure
        // is not.
        int wantStartsAfterTwoCalls;
    };
    // clang-format off
    const Case cases[] = {
        {"started", Start::started, true, 1},
        {"refused: remembered as done", Start::refused, true, 1},
        {"the attempt failed: tried again", Start::failed, false, 2},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNotificationService service;
        FakeBadgeService badge;
        AlertNotifications notifications(service, badge, QStringLiteral("en"));
        service.startResult = c.answer;
        EXPECT_EQ(QCoro::waitFor(notifications.ensureNotificationsReady()), c.wantOk);
        QCoro::waitFor(notifications.ensureNotificationsReady());
        EXPECT_EQ(service.startCount, c.wantStartsAfterTwoCalls);
    }
}

TEST(ShowAlertNotification, StartsTheServiceFirstAndSendsTheSystemsTexts) {
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertNotifications notifications(service, badge, QStringLiteral("it"));

    QCoro::waitFor(
        notifications.showAlertNotification(config(QStringLiteral("cfg"), QStringLiteral("Centrale")), {}));
    // An empty list ends before the service is even started, so polls that find nothing cost no
    // start.
    EXPECT_EQ(service.startCount, 0);
    EXPECT_TRUE(service.shown.isEmpty());

    // Alerts can be fetched before anything else has started the service: they must not be lost.
    const AlertList alerts{alert(R"({"device":"Sensore 3","interface":"Zona 1","state":"ALLARME"})")};
    QCoro::waitFor(notifications.showAlertNotification(
        config(QStringLiteral("cfg"), QStringLiteral("Centrale")), alerts));
    QCoro::waitFor(notifications.showAlertNotification(
        config(QStringLiteral("cfg"), QStringLiteral("Centrale")), alerts));
    EXPECT_EQ(service.startCount, 1);
    ASSERT_EQ(service.shown.size(), 2);
    EXPECT_EQ(service.shown[0].id, notificationIdForConfig(QStringLiteral("cfg")));
    // The id depends on the configuration alone, so two notifications for one system carry the
    // same id whatever alerts they hold.
    EXPECT_EQ(service.shown[1].id, service.shown[0].id);
    EXPECT_EQ(service.shown[0].title, QStringLiteral("Allerta: Centrale"));
    EXPECT_EQ(service.shown[0].body, QStringLiteral("Sensore 3 \u2022 Zona 1 \u2022 ALLARME"));
    EXPECT_EQ(service.shown[0].subtitle, QStringLiteral("Centrale"));
}

TEST(UpdateAppBadgeCount, NegativeShowsZeroAndUnsupportedSetsNothing) {
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertNotifications notifications(service, badge, QStringLiteral("en"));
    for (const qint64 count : {qint64(5), qint64(-3), qint64(0), qint64(1) << 40})
        QCoro::waitFor(notifications.updateAppBadgeCount(count));
    // Counts arrive as qint64 while the badge takes an int, so they are clamped at both ends: -3
    // becomes 0, and 2^40 becomes the largest int instead of being cut to its low bits.
    EXPECT_EQ(badge.counts, (QList<int>{5, 0, 0, std::numeric_limits<int>::max()}));

    badge.supported = false;
    QCoro::waitFor(notifications.updateAppBadgeCount(2));
    EXPECT_EQ(badge.counts.size(), 4);
}

TEST(AlertBeep, ASecondBeepCutsTheFirstAndStartsAgain) {
    auto player = std::make_unique<FakeAlertSoundPlayer>();
    // Taken before the move: the player changes owner but not its address, so the reference stays
    // valid as long as the beep lives.
    FakeAlertSoundPlayer &calls = *player;
    AlertBeep beep(std::move(player));
    QCoro::waitFor(beep.initAlertBeepPlayer());
    QCoro::waitFor(beep.playAlertBeep());
    QCoro::waitFor(beep.playAlertBeep());
    // The player is prepared once, and a stop comes before each play, even the first, when nothing
    // is sounding yet.
    EXPECT_EQ(calls.calls,
              (QStringList{QStringLiteral("prepare"), QStringLiteral("stop"), QStringLiteral("play 1"),
                           QStringLiteral("stop"), QStringLiteral("play 1")}));
}

TEST(AlertBeep, AFailedPreparationIsTriedAgainAtTheNextBeep) {
    auto player = std::make_unique<FakeAlertSoundPlayer>();
    FakeAlertSoundPlayer &calls = *player;
    calls.prepareSucceeds = false;
    AlertBeep beep(std::move(player));
    QCoro::waitFor(beep.initAlertBeepPlayer());
    QCoro::waitFor(beep.playAlertBeep());
    calls.prepareSucceeds = true;
    QCoro::waitFor(beep.playAlertBeep());
    // Three preparations: the one at initialisation and the one in the first beep fail, so that
    // beep plays nothing; the second beep prepares with success and goes on to stop and play.
    EXPECT_EQ(calls.calls,
              (QStringList{QStringLiteral("prepare"), QStringLiteral("prepare"), QStringLiteral("prepare"),
                           QStringLiteral("stop"), QStringLiteral("play 1")}));

    AlertBeep silent(nullptr); // a build without audio
    QCoro::waitFor(silent.playAlertBeep());
    EXPECT_FALSE(silent.alertBeepReady());
}

} // namespace
} // namespace nubrela
