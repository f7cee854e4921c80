#include "room_fixture.h"

#include "app/controlroom/room_messages.h"
#include "app/controlroom/room_preferences.h"
#include "app/features/home/home_screen_state.h"
#include "app/platform/store_keys.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"
#include "tests/support/short_durations.h"

#include <QPointer>

namespace nubrela::testing {
namespace {

// Upper bound for a single wait, not a pause: a wait ends as soon as its condition holds.
constexpr auto kDeskLimit = 30s;

// The real home screen of a desk whose settings name the room, beside a headless second desk.
class DeskHome : public RoomFixture {
protected:
    DeskHome() { QCoro::waitFor(services.configurations().loadConfigurations()); }

    // TearDown has already stopped the units by now, but a poll may still be open. It has to end
    // before the members it works with are destroyed. The pointer is null if openHome() was not
    // reached or the screen is already gone.
    ~DeskHome() override {
        if (home) home->monitor().stopPolling();
        waitUntil([this] { return !home || !home->monitor().isPolling(); });
    }

    void enterRoomSettings(bool fallback) {
        FakePreferencesStore &preferences = platform.preferences;
        preferences.seed(room_keys::enabled, true);
        preferences.seed(room_keys::host, QStringLiteral("localhost"));
        // The port is kept as text, unlike the two switches, which are seeded as booleans.
        preferences.seed(room_keys::port, QString::number(broker.port()));
        preferences.seed(room_keys::caFile, broker.caFile());
        preferences.seed(room_keys::user, QStringLiteral("desk"));
        preferences.seed(room_keys::room, QStringLiteral("room-1"));
        preferences.seed(room_keys::fallback, fallback);
        // With the fallback off, status monitoring is off too: the room's statuses are shown all
        // the same. The fallback polls as the desk's own settings say, so it has monitoring on.
        preferences.seed(store_keys::homeMonitoringEnabled, fallback);
        // The password goes to the secure store, apart from the other room settings.
        platform.secureStore.seed(room_keys::password, QString::fromLatin1(kDeskPassword));
    }

    // Hands over the same configurations that the watcher imports, so unit.id() means the same
    // unit on both sides.
    HomeScreenState &openHome() {
        for (const Configuration &config : configs) services.configurations().addConfiguration(config);
        home = new HomeScreenState(screens.context(), std::nullopt);
        navigator.setRoot(QStringLiteral("HomeScreen"), home);
        return *home;
    }

    QString tr(const char *key) { return services.tr(QString::fromLatin1(key)); }

    // The order matters: services is built from platform, and screens from services, navigator and
    // dialogs.
    TestPlatform platform;
    Services services{platform.services(), shortDurations()};
    FakeDialogPresenter dialogs;
    FakeNavigator navigator;
    ScreenFactory screens{services, navigator, dialogs};
    QPointer<HomeScreenState> home;
};

TEST_F(DeskHome, TheHomeScreenFollowsTheRoomAndAReadThereClearsTheOtherDesk) {
    const Configuration unit = addUnit(0);
    enterRoomSettings(false);
    HeadlessDesk other(deskSettings(QStringLiteral("desk-b")), configs);
    startWatcher();
    HomeScreenState &screen = openHome();

    ASSERT_TRUE(
        waitUntil([&] { return screen.room().shown() == DeskRoomLink::Shown::following; }, kDeskLimit));
    ASSERT_TRUE(waitUntil([&] { return screen.monitor().shownStatus(unit.id()) == ConfigMonitorStatus::ok; },
                          kDeskLimit));
    // The desk itself never polls while it follows.
    EXPECT_TRUE(screen.monitor().followingRoom());
    EXPECT_FALSE(screen.monitor().isPollTimerActive());
    EXPECT_FALSE(screen.monitor().isPolling());
    EXPECT_EQ(screen.roomNotice(), QString());

    addAlert(*units[0], 1);
    ASSERT_TRUE(waitUntil([&] { return screen.monitor().unreadAlertsCount(unit.id()) == 1; }, kDeskLimit));
    ASSERT_TRUE(waitUntil([&] { return other.unreadCount(unit.id()) == 1; }, kDeskLimit));
    EXPECT_EQ(platform.notifications.shown.size(), 1);
    ASSERT_NE(platform.lastSoundPlayer, nullptr);
    EXPECT_TRUE(platform.lastSoundPlayer->calls.contains(QStringLiteral("play 1")));

    // The operator opens the bell: what the dialog showed is read here and at the other desk.
    QCoro::waitFor(screen.showConfigAlertsDialog(unit));
    EXPECT_EQ(screen.monitor().unreadAlertsCount(unit.id()), 0);
    ASSERT_TRUE(waitUntil([&] { return other.unreadCount(unit.id()) == 0; }, kDeskLimit));

    // A second watcher of the room, gone: the room is still followed, and the screen says how many
    // watchers are left.
    // Published with a watcher's login, as the room's ACL lets only watchers speak for one.
    MqttConnection secondWatcher(
        settings(QStringLiteral("w-2"), QStringLiteral("watcher"), QString::fromLatin1(kWatcherPassword)));
    QString error;
    ASSERT_TRUE(secondWatcher.start(&error)) << error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return secondWatcher.isConnected(); }, kDeskLimit));
    secondWatcher.publish(
        room_topics::watcherPresence(QStringLiteral("room-1"), QStringLiteral("w-2")),
        room_messages::encode(room_messages::WatcherPresence{false, QDateTime::currentDateTimeUtc(), 0}), 1,
        true);
    ASSERT_TRUE(waitUntil([&] { return screen.roomNotice() == tr("room_watchers_online").arg(1).arg(2); },
                          kDeskLimit))
        << screen.roomNotice().toStdString();
    EXPECT_EQ(screen.room().shown(), DeskRoomLink::Shown::following);

    // The last watcher gone: the home screen says so, and shows no stale green.
    watcher->kill();
    ASSERT_TRUE(watcher->waitForFinished());
    ASSERT_TRUE(waitUntil([&] { return screen.roomNotice() == tr("room_watcher_offline"); }, kDeskLimit));
    EXPECT_EQ(screen.monitor().shownStatus(unit.id()), ConfigMonitorStatus::unknown);
    EXPECT_FALSE(screen.monitor().isPollTimerActive());
}

TEST_F(DeskHome, WithTheFallbackOnADeskPollsOnItsOwnWhileTheRoomIsGoneAndStopsWhenItIsBack) {
    const Configuration unit = addUnit(0);
    enterRoomSettings(true);
    startWatcher();
    HomeScreenState &screen = openHome();
    ASSERT_TRUE(
        waitUntil([&] { return screen.room().shown() == DeskRoomLink::Shown::following; }, kDeskLimit));
    ASSERT_TRUE(waitUntil([&] { return screen.monitor().shownStatus(unit.id()) == ConfigMonitorStatus::ok; },
                          kDeskLimit));
    EXPECT_FALSE(screen.monitor().isPollTimerActive());

    broker.stop();
    // The notice joins two texts with a blank, what is gone and what the desk does instead, so
    // both must match.
    const QString brokerGone = tr("room_broker_gone") + QLatin1Char(' ') + tr("room_own_polling");
    ASSERT_TRUE(waitUntil([&] { return screen.roomNotice() == brokerGone; }, kDeskLimit));
    EXPECT_TRUE(screen.monitor().isPollTimerActive());

    // The desk and the watcher keep the port they were given earlier, so recovery depends on the
    // broker listening there again.
    broker.start();
    // Notice and timer may change at different moments, so one wait covers both.
    ASSERT_TRUE(waitUntil(
        [&] { return screen.roomNotice().isEmpty() && !screen.monitor().isPollTimerActive(); }, kDeskLimit))
        << screen.roomNotice().toStdString();
    EXPECT_TRUE(screen.monitor().followingRoom());
}

} // namespace
} // namespace nubrela::testing
