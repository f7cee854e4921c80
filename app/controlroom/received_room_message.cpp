#include "app/controlroom/received_room_message.h"

namespace nubrela {
namespace {

// Shared, not copied: a body of the outside-data limits is never copied on the owner's thread.
using Shared = std::shared_ptr<const ReceivedRoomMessage>;

std::optional<ReceivedRoomMessage> decodeRoomMessage(const QString &room, const QString &topic,
                                                     const QByteArray &payload, bool retained) {
    using Kind = room_topics::Parsed::Kind;
    const std::optional<room_topics::Parsed> parsed = room_topics::parse(room, topic);
    if (!parsed) return std::nullopt;
    ReceivedRoomMessage message{*parsed, retained, payload.isEmpty(), {}, {}, {}, {}, {}};
    // The topic names the unit: a body about another unit is not taken.
    const auto aboutTopicsUnit = [&](const auto &body) { return body && body->unitId == parsed->unitId; };
    switch (parsed->kind) {
    case Kind::watcher:
    case Kind::watcherPresence:
        // Delivered even when unreadable: a presence that is not "online" means nobody watches.
        message.presence = room_messages::decodePresence(payload);
        return message;
    case Kind::watcherSync: return message; // its arrival is all it says
    case Kind::status:
        message.status = room_messages::decodeStatus(payload);
        if (!aboutTopicsUnit(message.status)) message.status.reset();
        break;
    case Kind::alert:
        message.alert = room_messages::decodeAlert(payload);
        if (!aboutTopicsUnit(message.alert)) message.alert.reset();
        break;
    case Kind::unread:
        message.unread = room_messages::decodeUnread(payload);
        if (!aboutTopicsUnit(message.unread)) message.unread.reset();
        break;
    case Kind::readSet:
    case Kind::seen:
    case Kind::markRead:
        message.read = room_messages::decodeRead(payload, room_messages::readReportLimits());
        if (!aboutTopicsUnit(message.read)) message.read.reset();
        break;
    }
    if (!message.cleared && !message.status && !message.alert && !message.read && !message.unread)
        return std::nullopt;
    return message;
}

} // namespace

MqttConnection::Decoder roomMessageDecoder(const QString &room) {
    return [room](const QString &topic, const QByteArray &payload, bool retained) {
        std::optional<ReceivedRoomMessage> message = decodeRoomMessage(room, topic, payload, retained);
        if (!message) return QVariant();
        return QVariant::fromValue(Shared(std::make_shared<const ReceivedRoomMessage>(std::move(*message))));
    };
}

std::shared_ptr<const ReceivedRoomMessage> receivedRoomMessage(const QVariant &decoded) {
    return decoded.metaType() == QMetaType::fromType<Shared>() ? decoded.value<Shared>() : Shared();
}

} // namespace nubrela
