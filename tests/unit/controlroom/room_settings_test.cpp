/*
 * Drives the control room section of the settings against fake stores and reads the outcome back
 * through storedRoomSettings and roomToFollow. The section and those functions share the same two
 * stores, so a value set through one is seen by the other. Order matters: the tests wait for
 * loaded() before they use a setter, and for queued work before they check what was stored. The
 * password takes a separate path through storePassword into the secure store and meets the other
 * settings again in roomToFollow.
 */
#include "app/controlroom/room_preferences.h"
#include "app/features/control_room/control_room_settings_state.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/platform/testing/fake_secure_store.h"
#include "tests/support/event_loop_waits.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

TEST(ControlRoomSettings, AnUntouchedDeskFollowsNoRoomAndWouldTalkTlsOnTheStandardPort) {
    FakePreferencesStore preferences;
    FakeSecureStore secureStore;
    const DeskRoomSettings stored = storedRoomSettings(preferences);
    EXPECT_FALSE(stored.enabled);
    EXPECT_FALSE(stored.fallbackToOwnPolling);
    EXPECT_TRUE(stored.broker.tls);
    EXPECT_EQ(stored.broker.port, 8883);
    EXPECT_EQ(stored.broker.room, QStringLiteral("main"));
    // The defaults for port, TLS and room name do not add up to a room to follow: the optional
    // stays empty for a desk that was never enabled.
    EXPECT_FALSE(QCoro::waitFor(roomToFollow(preferences, secureStore)));
}

TEST(ControlRoomSettings, ThePasswordGoesToTheSecureStoreOnlyAndBadValuesAreNotTaken) {
    FakePreferencesStore preferences;
    FakeSecureStore secureStore;
    ControlRoomSettingsState section(preferences, secureStore);
    QCoro::waitFor(section.loaded());
    section.setEnabled(true);
    section.setHost(QStringLiteral(" broker.example "));
    section.setPort(QStringLiteral("1884"));
    // Port numbers end at 65535, so this call is ignored and the 1884 set before it stands.
    section.setPort(QStringLiteral("99999"));
    section.setRoomName(QStringLiteral("sala/2"));
    section.setRoomName(QStringLiteral("sala-2"));
    section.setUser(QStringLiteral("desk"));
    QCoro::waitFor(section.storePassword(QStringLiteral("room-secret")));
    // The setters are not awaited, so the work they queue has to finish before the stores are
    // read.
    ASSERT_TRUE(testing::waitForQueuedWork());

    EXPECT_TRUE(section.passwordStored());
    EXPECT_EQ(section.port(), QStringLiteral("1884"));
    EXPECT_EQ(section.roomName(), QStringLiteral("sala-2"));
    EXPECT_EQ(QCoro::waitFor(secureStore.read(room_keys::password)).text, QStringLiteral("room-secret"));
    // Looks through every key instead of one expected name, so a copy of the password under any
    // preference is caught.
    for (const QString &key : preferences.keys())
        EXPECT_NE(preferences.readText(key), QStringLiteral("room-secret")) << key.toStdString();

    const std::optional<DeskRoomSettings> room = QCoro::waitFor(roomToFollow(preferences, secureStore));
    ASSERT_TRUE(room);
    EXPECT_EQ(room->broker.host, QStringLiteral("broker.example"));
    EXPECT_EQ(room->broker.port, 1884);
    EXPECT_EQ(room->broker.room, QStringLiteral("sala-2"));
    EXPECT_EQ(room->broker.password, QStringLiteral("room-secret"));
    // One session per desk: the id is made once and kept.
    EXPECT_TRUE(room->broker.clientId.startsWith(QStringLiteral("nubrela-desk-")));
    // An MQTT broker recognises a session by its client id. A new id on each call would start a
    // new session every time.
    EXPECT_EQ(QCoro::waitFor(roomToFollow(preferences, secureStore))->broker.clientId, room->broker.clientId);

    // Storing an empty text removes the entry: the store then reports it absent, not present with
    // nothing in it.
    QCoro::waitFor(section.storePassword(QString()));
    EXPECT_FALSE(section.passwordStored());
    EXPECT_TRUE(QCoro::waitFor(secureStore.read(room_keys::password)).absent());
}

// One broker per line, tried in order; the single address stored by earlier releases reads as
// it did, and text with a line that is no address is not taken.
TEST(ControlRoomSettings, SeveralBrokersAreOneAddressPerLineAndASingleStoredOneStillReads) {
    FakePreferencesStore preferences;
    FakeSecureStore secureStore;
    QCoro::waitFor(preferences.writeBool(room_keys::enabled, true));
    QCoro::waitFor(preferences.writeText(room_keys::host, QStringLiteral("broker.example")));
    QCoro::waitFor(preferences.writeText(room_keys::port, QStringLiteral("1884")));
    EXPECT_EQ(storedRoomSettings(preferences).broker.addresses(),
              (QList<BrokerAddress>{{QStringLiteral("broker.example"), 1884}}));

    ControlRoomSettingsState section(preferences, secureStore);
    QCoro::waitFor(section.loaded());
    // Spaces around an address are trimmed and blank lines dropped, which leaves the two lines
    // expected below.
    section.setHost(QStringLiteral(" a.example\n\n b.example:8884 \n"));
    ASSERT_TRUE(testing::waitForQueuedWork());
    EXPECT_EQ(section.host(), QStringLiteral("a.example\nb.example:8884"));
    // One bad line refuses the whole text, even though a.example alone would do. The next call
    // fails on its port, so the two earlier addresses remain.
    section.setHost(QStringLiteral("a.example\nnot an address"));
    section.setHost(QStringLiteral("a.example:99999"));
    ASSERT_TRUE(testing::waitForQueuedWork());
    EXPECT_EQ(section.host(), QStringLiteral("a.example\nb.example:8884"));

    const std::optional<DeskRoomSettings> room = QCoro::waitFor(roomToFollow(preferences, secureStore));
    ASSERT_TRUE(room);
    // a.example names no port and takes 1884 from the port preference, while b.example keeps its
    // own 8884.
    EXPECT_EQ(room->broker.addresses(), (QList<BrokerAddress>{{QStringLiteral("a.example"), 1884},
                                                              {QStringLiteral("b.example"), 8884}}));
    // A newly built section shows the stored host at once, without waiting for loaded().
    EXPECT_EQ(ControlRoomSettingsState(preferences, secureStore).host(),
              QStringLiteral("a.example\nb.example:8884"));
}

} // namespace
} // namespace nubrela
