#include "app/controlroom/unit_state_publisher.h"

#include "app/controlroom/mqtt_connection.h"
#include "app/controlroom/room_messages.h"
#include "app/controlroom/room_publisher.h"
#include "app/controlroom/room_share.h"
#include "app/controlroom/room_topics.h"
#include "app/monitoring/alert_tracking.h"
#include "app/providers/configuration_provider.h"

#include <QTimer>

#include <utility>

namespace nubrela {

UnitStatePublisher::UnitStatePublisher(ConfigurationProvider &configurations, AlertTracking &tracking,
                                       MqttConnection &connection, RoomShare &share, RoomPublisher &publisher,
                                       QObject *parent)
    : QObject(parent)
    , m_configurations(configurations)
    , m_tracking(tracking)
    , m_connection(connection)
    , m_share(share)
    , m_publisher(publisher)
    , m_room(connection.settings().room) {
    connect(&m_tracking, &AlertTracking::unreadChanged, this, &UnitStatePublisher::due);
    // At once: the sets that say the alert is out should follow it to the broker as closely as
    // they can, for a watcher killed in between leaves its heir to publish the alert again.
    connect(&m_publisher, &RoomPublisher::alertAcknowledged, this, &UnitStatePublisher::publishNow);
    connect(&m_share, &RoomShare::unitTaken, this, &UnitStatePublisher::due);
    connect(&m_share, &RoomShare::unitReleased, this,
            [this](const QString &unitId) { m_published.remove(unitId); });
    // A broker restarted without its store has lost the retained sets: they go out again.
    connect(&m_connection, &MqttConnection::connected, this, [this] {
        for (auto it = m_published.cbegin(); it != m_published.cend(); ++it) {
            m_connection.publish(room_topics::unitUnread(m_room, it.key()), it->unread, 1, true);
            m_connection.publish(room_topics::unitSeen(m_room, it.key()), it->seen, 1, true);
        }
    });
}

// Changes that come together (a cycle's commits) are published together, once per unit, at the
// next turn of the event loop.
void UnitStatePublisher::due(const QString &unitId) {
    m_due.insert(unitId);
    if (m_scheduled) return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        const QSet<QString> due = std::exchange(m_due, {});
        for (const QString &unitId : due) publishNow(unitId);
    });
}

void UnitStatePublisher::publishNow(const QString &unitId) {
    if (!m_share.polls(unitId)) return;
    const Configuration *config = m_configurations.find(unitId);
    const std::optional<AlertSignatureSet> fetched = m_tracking.seenSignaturesNow(unitId);
    if (!config || !fetched) return;
    const QSet<QString> accounted = m_publisher.accountedFor(unitId);
    room_messages::UnitUnread unread{unitId, config->name(), {}};
    QSet<QString> notYetOut;
    for (const AlertObject &entry : m_tracking.unreadAlertsNow(unitId)) {
        QString signature = alertSignature(entry);
        if (!accounted.contains(signature)) {
            notYetOut.insert(signature);
            continue;
        }
        unread.alerts.push_back(
            room_messages::NewAlert{unitId,
                                    config->name(),
                                    {},
                                    std::move(signature),
                                    room_messages::alertOfUnreadEntry(entry, unitId, config->name())});
    }
    room_messages::ReadSignatures seen{unitId, {}, {}};
    for (const QString &signature : *fetched)
        if (!notYetOut.contains(signature)) seen.signatures.append(signature);

    Published &last = m_published[unitId];
    QByteArray unreadBody = room_messages::encode(unread);
    QByteArray seenBody = room_messages::encode(seen);
    // The unread set first: a watcher that finds the new seen set finds the alerts in it too.
    if (unreadBody != last.unread) {
        last.unread = std::move(unreadBody);
        m_connection.publish(room_topics::unitUnread(m_room, unitId), last.unread, 1, true);
    }
    if (seenBody != last.seen) {
        last.seen = std::move(seenBody);
        m_connection.publish(room_topics::unitSeen(m_room, unitId), last.seen, 1, true);
    }
}

} // namespace nubrela
