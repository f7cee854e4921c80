#include "app/controlroom/unit_state_publisher.h"

#include "app/controlroom/mqtt_connection.h"
#include "app/controlroom/room_messages.h"
#include "app/controlroom/room_publisher.h"
#include "app/controlroom/room_share.h"
#include "app/controlroom/room_topics.h"
#include "app/monitoring/alert_tracking.h"
#include "app/providers/configuration_provider.h"

#include <QPointer>
#include <QTimer>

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
    connect(&m_publisher, &RoomPublisher::alertAcknowledged, this, &UnitStatePublisher::due);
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

// Changes that come together (a cycle's, an acknowledgement's) are published together, once per
// unit, at the next turn of the event loop.
void UnitStatePublisher::due(const QString &unitId) {
    m_due.insert(unitId);
    if (m_publishing) return;
    m_publishing = true;
    QTimer::singleShot(0, this, [this] { publishDue(); });
}

QCoro::Task<> UnitStatePublisher::publishDue() {
    QPointer self = this;
    while (!m_due.isEmpty()) {
        const QString unitId = *m_due.cbegin();
        m_due.erase(m_due.cbegin());
        if (!m_share.polls(unitId)) continue;
        const AlertSignatureSet fetched = co_await m_tracking.loadPreviousAlertSet(unitId);
        if (!self) co_return;
        const Configuration *config = m_configurations.find(unitId);
        if (!config || !m_share.polls(unitId)) continue;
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
        for (const QString &signature : fetched)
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
    m_publishing = false;
}

} // namespace nubrela
