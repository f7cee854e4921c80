#include "app/controlroom/room_share.h"

#include "app/controlroom/mqtt_connection.h"
#include "app/controlroom/received_room_message.h"
#include "app/controlroom/room_sets.h"
#include "app/controlroom/room_topics.h"
#include "app/controlroom/unit_rendezvous.h"
#include "app/models/log_categories.h"
#include "app/monitoring/alert_tracking.h"
#include "app/providers/configuration_provider.h"

#include <QPointer>

#include <algorithm>

namespace nubrela {

RoomShare::RoomShare(ConfigurationProvider &configurations, AlertTracking &tracking,
                     MqttConnection &connection, QString watcherId, qint64 pollIntervalMs, QObject *parent)
    : QObject(parent)
    , m_configurations(configurations)
    , m_tracking(tracking)
    , m_connection(connection)
    , m_room(connection.settings().room)
    , m_watcherId(std::move(watcherId))
    , m_pollIntervalMs(pollIntervalMs) {
    m_settleBound.setSingleShot(true);
    connect(&m_settleBound, &QTimer::timeout, this, [this] {
        qCWarning(lcControlRoom) << "the broker's retained messages did not end within a keep-alive";
        settle();
    });
    connect(&m_connection, &MqttConnection::connected, this, &RoomShare::onConnected);
    // The room's publisher sets the connection's decoder: bodies arrive read and bounded.
    connect(&m_connection, &MqttConnection::messageDecoded, this, [this](const QVariant &decoded) {
        if (const std::shared_ptr<const ReceivedRoomMessage> message = receivedRoomMessage(decoded))
            onMessage(*message);
    });
    if (m_connection.isConnected()) onConnected();
}

const RoomShare::BrokerState *RoomShare::brokerState(const QString &unitId) const {
    const auto found = m_broker.constFind(unitId);
    return found == m_broker.constEnd() ? nullptr : &*found;
}

void RoomShare::noteReportedRead(const QString &unitId, const AlertSignatureSet &signatures) {
    const auto found = m_broker.find(unitId);
    // Only alerts the room has published as unread can be read; nothing else is worth keeping.
    if (found == m_broker.end() || !found->unread) return;
    QSet<QString> unread;
    for (const room_messages::NewAlert &alert : found->unread->alerts) unread.insert(alert.signature);
    room_sets::appendDistinct(found->reportedMeanwhile, found->reportedIndex, signatures,
                              room_messages::unreadKept,
                              [&unread](const QString &signature) { return unread.contains(signature); });
}

AlertSignatureSet RoomShare::takeReportedReads(const QString &unitId) {
    const auto found = m_broker.find(unitId);
    if (found == m_broker.end()) return {};
    found->reportedIndex.clear();
    return std::exchange(found->reportedMeanwhile, {});
}

std::optional<int> RoomShare::announceOffline() {
    const room_messages::WatcherPresence offline{false, QDateTime::currentDateTimeUtc(), 0};
    return m_connection.publish(room_topics::watcherPresence(m_room, m_watcherId),
                                room_messages::encode(offline), 1, true);
}

void RoomShare::onConnected() {
    // Renewed on every connection (a broker that lost the session lost them too), and so the
    // retained messages come again: what changed while this watcher was away is read.
    m_connection.subscribe(room_topics::anyWatcherPresence(m_room), 1);
    m_connection.subscribe(room_topics::anyUnitUnread(m_room), 1);
    m_connection.subscribe(room_topics::anyUnitSeen(m_room), 1);
    m_connection.subscribe(room_topics::anyUnitAlerts(m_room), 1);
    m_connection.subscribe(room_topics::anyUnitReadSet(m_room), 1);
    m_connection.subscribe(room_topics::watcherSync(m_room, m_watcherId), 1);
    const room_messages::WatcherPresence online{true, QDateTime::currentDateTimeUtc(), m_pollIntervalMs};
    m_connection.publish(room_topics::watcherPresence(m_room, m_watcherId), room_messages::encode(online), 1,
                         true);
    // The broker handles a client's packets in order and queues what it sends a client in order:
    // this echo comes after the retained messages of the subscriptions above.
    if (m_settled) return;
    m_connection.publish(room_topics::watcherSync(m_room, m_watcherId), QByteArrayLiteral("{\"v\":1}"), 1,
                         false);
    m_settleBound.start(m_connection.settings().keepAlive);
}

void RoomShare::settle() {
    if (m_settled) return;
    m_settled = true;
    m_settleBound.stop();
    rebalance();
}

void RoomShare::onMessage(const ReceivedRoomMessage &message) {
    using Kind = room_topics::Parsed::Kind;
    const QString &unitId = message.about.unitId;
    switch (message.about.kind) {
    case Kind::watcherSync:
        if (message.about.watcherId == m_watcherId) settle();
        return;
    case Kind::watcherPresence:
        if (m_roster.take(message.about.watcherId, message.presence, message.cleared) && m_settled)
            rebalance();
        return;
    case Kind::alert:
        if (message.alert && !m_held.contains(unitId) && m_configurations.find(unitId))
            notePublishedElsewhere(*message.alert);
        return;
    case Kind::unread:
    case Kind::seen:
    case Kind::readSet: break;
    default: return;
    }
    if (!m_configurations.find(unitId)) return;
    // An empty retained message: the unit has left the list, and its state with it.
    if (message.cleared) {
        BrokerState &state = m_broker[unitId];
        if (message.about.kind == Kind::unread) state.unread.reset();
        if (message.about.kind == Kind::seen) state.seen.reset();
        if (message.about.kind == Kind::readSet) state.read.clear();
        return;
    }
    if (message.about.kind == Kind::unread) {
        if (message.unread) m_broker[unitId].unread = *message.unread;
        return;
    }
    // Both are bounded as a desk's report is, while they are read: a longer list is not one a
    // watcher sent.
    if (!message.read) return;
    if (message.about.kind == Kind::seen)
        m_broker[unitId].seen = message.read->signatures;
    else
        m_broker[unitId].read = message.read->signatures;
}

void RoomShare::rebalance() {
    QStringList online = m_roster.online();
    // This watcher is online while it runs, whatever an old will of its own says.
    if (!online.contains(m_watcherId)) {
        online.append(m_watcherId);
        std::sort(online.begin(), online.end());
    }
    qsizetype taken = 0;
    qsizetype released = 0;
    for (const Configuration &config : m_configurations.configurations()) {
        const QString &id = config.id();
        if (!room_topics::isTopicLevel(id)) continue;
        const bool mine = unit_rendezvous::owner(id, online) == m_watcherId;
        if (mine == m_held.contains(id)) continue;
        const quint64 generation = ++m_generation[id];
        if (mine) {
            m_held.insert(id);
            takeOver(id, generation);
            ++taken;
        } else {
            m_held.remove(id);
            m_ready.remove(id);
            ++released;
            Q_EMIT unitReleased(id);
        }
    }
    if (taken > 0 || released > 0)
        qCInfo(lcControlRoom).noquote()
            << QStringLiteral("watchers online: %1; units taken: %2, given up: %3")
                   .arg(online.join(QLatin1String(", ")))
                   .arg(taken)
                   .arg(released);
}

// Another watcher's alert counts as published and seen until that watcher's tracking sets follow
// and replace these: a watcher killed right after its alert went out never sends them, and the
// one taking the unit over would publish the alert again. Only on top of sets the room keeps: a
// seen set of this one alert alone would make every other alert of the unit look new.
void RoomShare::notePublishedElsewhere(const room_messages::NewAlert &alert) {
    const auto found = m_broker.find(alert.unitId);
    if (found == m_broker.end() || !found->seen) return;
    BrokerState &state = *found;
    if (!state.unread) state.unread = room_messages::UnitUnread{alert.unitId, alert.name, {}};
    std::vector<room_messages::NewAlert> &alerts = state.unread->alerts;
    const auto same = [&alert](const room_messages::NewAlert &kept) {
        return kept.signature == alert.signature;
    };
    if (std::any_of(alerts.cbegin(), alerts.cend(), same)) return; // at most unreadKept to look through
    alerts.push_back(alert);
    if (qsizetype(alerts.size()) > room_messages::unreadKept) alerts.erase(alerts.begin());
    room_sets::merge(*state.seen, AlertSignatureSet{alert.signature});
}

QCoro::Task<> RoomShare::takeOver(QString unitId, quint64 generation) {
    QPointer self = this;
    const auto stillMine = [&] { return self && m_generation.value(unitId) == generation; };
    const Configuration *listed = m_configurations.find(unitId);
    if (!listed) co_return;
    const Configuration config = *listed;
    const BrokerState *known = brokerState(unitId);
    // Nothing on the broker (a room of an earlier release, or a broker that lost its store):
    // this watcher's own lists are the best there is.
    if (known && (known->seen || known->unread)) {
        const AlertSignatureSet seen = known->seen.value_or(AlertSignatureSet());
        AlertList unread;
        if (known->unread)
            for (const room_messages::NewAlert &alert : known->unread->alerts) unread.push_back(alert.alert);
        co_await m_tracking.saveCurrentAlertSet(unitId, seen);
        if (!stillMine()) co_return;
        co_await m_tracking.saveUnreadAlerts(unitId, {});
        if (!stillMine()) co_return;
        co_await m_tracking.appendUnreadAlerts(config, std::move(unread));
        if (!stillMine()) co_return;
    }
    m_ready.insert(unitId);
    Q_EMIT unitTaken(unitId);
}

} // namespace nubrela
