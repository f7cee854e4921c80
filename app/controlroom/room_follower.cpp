#include "app/controlroom/room_follower.h"

#include "app/controlroom/mqtt_connection.h"
#include "app/controlroom/room_sets.h"
#include "app/controlroom/room_topics.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/preferences_store.h"
#include "app/providers/configuration_provider.h"

#include <QPointer>
#include <QTimer>

namespace nubrela {
namespace {

const QString kDeskReadPrefix = QStringLiteral("room_desk_read_");

} // namespace

RoomFollower::RoomFollower(ConfigurationProvider &configurations, AlertTracking &tracking,
                           AlertNotifications &notifications, PreferencesStore &preferences,
                           MqttConnection &connection, std::function<void()> beep, QObject *parent)
    : QObject(parent)
    , m_configurations(configurations)
    , m_tracking(tracking)
    , m_notifications(notifications)
    , m_preferences(preferences)
    , m_connection(connection)
    , m_beep(std::move(beep))
    , m_room(connection.settings().room) {
    connect(&m_connection, &MqttConnection::connected, this, &RoomFollower::onConnected);
    connect(&m_connection, &MqttConnection::disconnected, this, [this] {
        m_brokerConnected = false;
        m_brokerAnswered = true;
        Q_EMIT changed();
    });
    connect(&m_connection, &MqttConnection::connectionRefused, this, [this] {
        m_brokerAnswered = true;
        Q_EMIT changed();
    });
    connect(&m_connection, &MqttConnection::messageReceived, this,
            [this](const QString &topic, const QByteArray &payload, bool) { onMessage(topic, payload); });
    // A broker that does not answer within a keep-alive is as good as gone, for the operator.
    QTimer::singleShot(m_connection.settings().keepAlive, this, [this] {
        if (m_brokerConnected) return;
        m_brokerAnswered = true;
        Q_EMIT changed();
    });
    if (m_connection.isConnected()) onConnected();
}

RoomFollower::RoomState RoomFollower::state() const {
    if (!m_brokerConnected) return m_brokerAnswered ? RoomState::brokerGone : RoomState::connecting;
    // Right after subscribing the retained presence is on its way; a room that has never had a
    // watcher has none, and is shown as offline once a keep-alive has passed without one.
    const bool heard = m_watcherOnline.has_value() || m_watchers.known() > 0;
    if (!heard && !m_presenceWaitOver) return RoomState::connecting;
    if (watchersOnline() == 0) return RoomState::watcherOffline;
    return RoomState::following;
}

qsizetype RoomFollower::watchersOnline() const {
    return m_watchers.onlineCount() + (m_watcherOnline == true ? 1 : 0);
}

qsizetype RoomFollower::watchersKnown() const {
    return m_watchers.known() + (m_watcherOnline == true ? 1 : 0);
}

RoomFollower::ReadSet &RoomFollower::readSet(const QString &unitId) {
    auto found = m_read.find(unitId);
    if (found == m_read.end()) {
        ReadSet read;
        read.signatures =
            room_sets::fromText(m_preferences.readText(kDeskReadPrefix + unitId).value_or(QString()));
        read.index = QSet<QString>(read.signatures.cbegin(), read.signatures.cend());
        found = m_read.insert(unitId, read);
    }
    return *found;
}

void RoomFollower::onConnected() {
    m_brokerConnected = true;
    m_brokerAnswered = true;
    // Renewed on every connection: a broker that lost the session has lost the subscription.
    m_connection.subscribe(room_topics::everything(m_room), 1);
    QTimer::singleShot(m_connection.settings().keepAlive, this, [this] {
        if (m_presenceWaitOver) return;
        m_presenceWaitOver = true;
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void RoomFollower::onMessage(const QString &topic, const QByteArray &payload) {
    m_inbox.append(Message{topic, payload});
    if (!m_draining) drainInbox();
}

QCoro::Task<> RoomFollower::drainInbox() {
    m_draining = true;
    QPointer self = this;
    while (!m_inbox.isEmpty()) {
        Message message = m_inbox.takeFirst();
        co_await handle(std::move(message));
        if (!self) co_return;
    }
    co_await notifyTaken();
    if (!self) co_return;
    m_draining = false;
    Q_EMIT changed();
    // Messages that came while the last notification was on its way.
    if (!m_inbox.isEmpty()) drainInbox();
}

QCoro::Task<> RoomFollower::handle(Message message) {
    using Kind = room_topics::Parsed::Kind;
    const std::optional<room_topics::Parsed> parsed = room_topics::parse(m_room, message.topic);
    if (!parsed) co_return;
    if (parsed->kind == Kind::watcher) {
        // A cleared presence (empty retained message) means nobody watches.
        const std::optional<room_messages::WatcherPresence> presence =
            room_messages::decodePresence(message.payload);
        m_watcherOnline = presence && presence->online;
        co_return;
    }
    if (parsed->kind == Kind::watcherPresence) {
        m_watchers.take(parsed->watcherId, message.payload);
        co_return;
    }
    if (!m_configurations.find(parsed->unitId)) co_return;
    switch (parsed->kind) {
    case Kind::status: {
        std::optional<room_messages::UnitStatus> status = room_messages::decodeStatus(message.payload);
        if (status && status->unitId == parsed->unitId)
            m_statuses.insert(parsed->unitId, *status);
        else if (message.payload.isEmpty())
            m_statuses.remove(parsed->unitId);
        co_return;
    }
    case Kind::alert: {
        std::optional<room_messages::NewAlert> alert = room_messages::decodeAlert(message.payload);
        if (alert && alert->unitId == parsed->unitId) co_await takeAlert(std::move(*alert));
        co_return;
    }
    case Kind::readSet:
    case Kind::markRead: {
        const std::optional<room_messages::ReadSignatures> read = room_messages::decodeRead(message.payload);
        if (!read || read->unitId != parsed->unitId) co_return;
        // Reads of alerts this desk does not hold change nothing here, and kept in the bounded
        // read set they would push out the ones that do.
        const QSet<QString> unread = co_await m_tracking.loadUnreadSignatures(parsed->unitId);
        AlertSignatureSet taken = room_sets::among(read->signatures, unread);
        if (!taken.isEmpty()) co_await applyRead(parsed->unitId, std::move(taken));
        co_return;
    }
    case Kind::unread: {
        std::optional<room_messages::UnitUnread> unread = room_messages::decodeUnread(message.payload);
        if (unread && unread->unitId == parsed->unitId) co_await takeUnreadSet(std::move(*unread));
        co_return;
    }
    case Kind::watcher:
    case Kind::watcherPresence:
    case Kind::watcherSync:
    case Kind::seen: co_return;
    }
}

QCoro::Task<> RoomFollower::takeAlert(room_messages::NewAlert alert) {
    const Configuration *config = m_configurations.find(alert.unitId);
    if (!config || readSet(alert.unitId).index.contains(alert.signature)) co_return;
    const Configuration system = *config;
    // Delivered twice (a resend after a lost acknowledgement, a watcher that started over): the
    // unread list already has it.
    const QSet<QString> unread = co_await m_tracking.loadUnreadSignatures(system.id());
    if (unread.contains(alert.signature)) co_return;
    TakenAlerts &taken = m_taken[system.id()];
    if (taken.signatures.contains(alert.signature)) co_return;
    taken.signatures.insert(alert.signature);
    taken.alerts.push_back(alert.alert);
    AlertList one{alert.alert};
    co_await m_tracking.appendUnreadAlerts(system, std::move(one));
    ++m_alertsTaken;
}

// Alerts already here (unread, or read at this desk) are passed over by their signature: the set
// comes again with every change and every new session, and is taken in only once.
QCoro::Task<> RoomFollower::takeUnreadSet(room_messages::UnitUnread unread) {
    QPointer self = this;
    for (room_messages::NewAlert &alert : unread.alerts) {
        co_await takeAlert(std::move(alert));
        if (!self) co_return;
    }
}

QCoro::Task<> RoomFollower::applyRead(QString unitId, AlertSignatureSet signatures) {
    ReadSet &read = readSet(unitId);
    if (!room_sets::merge(read.signatures, signatures)) co_return;
    read.index = QSet<QString>(read.signatures.cbegin(), read.signatures.cend());
    m_preferences.writeText(kDeskReadPrefix + unitId, room_sets::text(read.signatures));
    m_badgeStale = true;
    co_await m_tracking.removeUnreadAlerts(unitId, std::move(signatures));
}

QCoro::Task<> RoomFollower::notifyTaken() {
    if (m_taken.isEmpty() && !m_badgeStale) co_return;
    m_badgeStale = false;
    const QHash<QString, TakenAlerts> taken = std::exchange(m_taken, {});
    QPointer self = this;
    bool beep = false;
    QStringList units;
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        const Configuration *config = m_configurations.find(it.key());
        if (!config) continue;
        const Configuration system = *config;
        // Read meanwhile at another desk: gone from the unread list, no notification.
        const QSet<QString> unread = co_await m_tracking.loadUnreadSignatures(system.id());
        if (!self) co_return;
        AlertList stillUnread;
        for (const AlertObject &alert : it->alerts)
            if (unread.contains(alertSignature(alert))) stillUnread.push_back(alert);
        if (stillUnread.empty()) continue;
        units.append(system.id());
        if (!m_notifications.alertsHeldBack(system.id())) beep = true;
        co_await m_notifications.showAlertNotification(system, std::move(stillUnread));
        if (!self) co_return;
    }
    const qint64 total =
        co_await m_tracking.getUnreadAlertsCountForConfigs(m_configurations.configurations());
    if (!self) co_return;
    co_await m_notifications.updateAppBadgeCount(total);
    if (!self) co_return;
    if (beep && m_beep) m_beep();
    if (!units.isEmpty()) Q_EMIT alertsDelivered(units);
}

QCoro::Task<> RoomFollower::markRead(QString unitId, AlertSignatureSet signatures) {
    if (signatures.isEmpty() || !room_topics::isTopicLevel(unitId)) co_return;
    const room_messages::ReadSignatures report{unitId, signatures, m_connection.settings().clientId};
    m_connection.publish(room_topics::unitMarkRead(m_room, unitId), room_messages::encode(report), 1, false);
    QPointer self = this;
    co_await applyRead(unitId, std::move(signatures));
    if (!self) co_return;
    const qint64 total =
        co_await m_tracking.getUnreadAlertsCountForConfigs(m_configurations.configurations());
    if (!self) co_return;
    co_await m_notifications.updateAppBadgeCount(total);
    if (self) Q_EMIT self->changed();
}

} // namespace nubrela
