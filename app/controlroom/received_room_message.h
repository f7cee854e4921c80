#pragma once

#include "app/controlroom/mqtt_connection.h"
#include "app/controlroom/room_messages.h"
#include "app/controlroom/room_topics.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace nubrela {

// A message of a room as the owner's thread takes it: read, checked against its topic and bounded
// on the connection's network thread. However large or hostile a body is, the event loop of a desk
// or of the watcher handles only what came out of it: a decoded body that names the unit of its
// topic, or that a retained message was cleared. A message with neither never leaves the network
// thread.
struct ReceivedRoomMessage {
    room_topics::Parsed about;
    bool retained = false;
    bool cleared = false; // an empty body: the broker no longer keeps a message there
    std::optional<room_messages::WatcherPresence> presence;
    std::optional<room_messages::UnitStatus> status;
    std::optional<room_messages::NewAlert> alert;
    std::optional<room_messages::ReadSignatures> read; // a read report, a read set or a seen set
    std::optional<room_messages::UnitUnread> unread;
};

// Decodes the messages of one room, for MqttConnection::setDecoder.
MqttConnection::Decoder roomMessageDecoder(const QString &room);

// What the decoder gave, from MqttConnection::messageDecoded; null for any other value.
std::shared_ptr<const ReceivedRoomMessage> receivedRoomMessage(const QVariant &decoded);

} // namespace nubrela
