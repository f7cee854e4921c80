#pragma once

#include "app/controlroom/broker_settings.h"

#include <QCoro/QCoroTask>
#include <QLatin1String>

#include <optional>

namespace nubrela {

class PreferencesStore;
class SecureStore;

// A desk's "Control room" settings: in the preferences store, but for the broker password,
// which lives in the secure store only.
namespace room_keys {
inline constexpr QLatin1String enabled{"control_room_enabled"}; // truth value, off when absent
// Text: one broker per line ("host" or "host:port"), tried in order; a single line as before.
inline constexpr QLatin1String host{"control_room_host"};
inline constexpr QLatin1String port{"control_room_port"};         // text, "8883" when absent
inline constexpr QLatin1String tls{"control_room_tls"};           // truth value, on when absent
inline constexpr QLatin1String caFile{"control_room_ca_file"};    // text, the system's CAs when empty
inline constexpr QLatin1String user{"control_room_user"};         // text
inline constexpr QLatin1String room{"control_room_name"};         // text, "main" when absent
inline constexpr QLatin1String fallback{"control_room_fallback"}; // truth value, off when absent
inline constexpr QLatin1String deskId{"control_room_desk_id"};    // text, made once per profile
inline constexpr QLatin1String password{"control_room_password"}; // secure store
} // namespace room_keys

struct DeskRoomSettings {
    bool enabled = false;
    bool fallbackToOwnPolling = false;
    BrokerSettings broker;
};

// The settings as stored, with defaults for what is absent; the password is not read here.
DeskRoomSettings storedRoomSettings(const PreferencesStore &preferences);

// The brokers as the operator wrote them, one per line.
QString storedBrokerLines(const PreferencesStore &preferences);

// The settings to follow a room with, password included, or nullopt when the room is off or
// cannot be followed (no broker, a room name that is no topic level). Makes the desk's id the
// first time, so the broker keeps one session per desk.
QCoro::Task<std::optional<DeskRoomSettings>> roomToFollow(PreferencesStore &preferences,
                                                          SecureStore &secureStore);

} // namespace nubrela
