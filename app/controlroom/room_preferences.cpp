/*
 * Builds a desk's room settings from the preferences store and decides whether there is a room to
 * follow. storedRoomSettings only reads, and fills in a default where an entry is absent or the
 * port is unusable. roomToFollow starts from its result, stops early when the room cannot be
 * followed, and only then writes a missing desk id and reads the password from the secure store.
 */
#include "app/controlroom/room_preferences.h"

#include "app/controlroom/broker_addresses.h"
#include "app/controlroom/room_topics.h"
#include "app/models/uuid.h"
#include "app/platform/preferences_store.h"
#include "app/platform/secure_store.h"

namespace nubrela {

QString storedBrokerLines(const PreferencesStore &preferences) {
    return preferences.readText(room_keys::host).value_or(QString()).trimmed();
}

DeskRoomSettings storedRoomSettings(const PreferencesStore &preferences) {
    DeskRoomSettings settings;
    settings.enabled = preferences.readBool(room_keys::enabled).value_or(false);
    settings.fallbackToOwnPolling = preferences.readBool(room_keys::fallback).value_or(false);
    BrokerSettings &broker = settings.broker;
    bool portOk = false;
    // The port is settled before the broker lines are parsed, because parseBrokerAddresses is
    // given it. Text such as "abc", "0" or "70000" ends as 8883, like an absent entry.
    const int port = preferences.readText(room_keys::port).value_or(QStringLiteral("8883")).toInt(&portOk);
    broker.port = portOk && port > 0 && port < 65536 ? port : 8883;
    const QString lines = storedBrokerLines(preferences);
    const std::optional<QList<BrokerAddress>> addresses =
        parseBrokerAddresses(lines.split(QLatin1Char('\n')), broker.port);
    // Text stored before lists were checked is taken as one host name, as it was then.
    if (addresses)
        setBrokerAddresses(broker, *addresses);
    else
        broker.host = lines;
    broker.tls = preferences.readBool(room_keys::tls).value_or(true);
    broker.caFile = preferences.readText(room_keys::caFile).value_or(QString()).trimmed();
    broker.user = preferences.readText(room_keys::user).value_or(QString());
    // The default replaces an absent entry only: a stored blank name stays empty after trimming.
    broker.room = preferences.readText(room_keys::room).value_or(QStringLiteral("main")).trimmed();
    broker.clientId = preferences.readText(room_keys::deskId).value_or(QString());
    return settings;
}

QCoro::Task<std::optional<DeskRoomSettings>> roomToFollow(PreferencesStore &preferences,
                                                          SecureStore &secureStore) {
    DeskRoomSettings settings = storedRoomSettings(preferences);
    if (!settings.enabled || settings.broker.host.isEmpty() ||
        !room_topics::isTopicLevel(settings.broker.room))
        co_return std::nullopt;
    if (settings.broker.clientId.isEmpty()) {
        settings.broker.clientId = QStringLiteral("nubrela-desk-") + generateUuidV4();
        // Written before the settings are handed out, so that the next call finds this id instead
        // of generating another.
        co_await preferences.writeText(room_keys::deskId, settings.broker.clientId);
    }
    const SecureReadResult password = co_await secureStore.read(room_keys::password);
    // A password that is not found does not stop the desk: the settings are returned without one.
    if (password.found()) settings.broker.password = password.text;
    co_return settings;
}

} // namespace nubrela
