/*
 * Keeps a desk in step with a room. Decoded messages queue in an inbox that is drained in order,
 * updating presence and statuses, taking new alerts into the unread list and dropping alerts read
 * elsewhere. Alerts taken on the way gather per unit, so notifications, beep and badge wait until
 * the inbox is empty. Reads made at this desk go the other way: they are noted as unsent,
 * published to the room and then removed from the local list.
 */
#include "app/controlroom/room_follower.h"

#include "app/controlroom/mqtt_connection.h"
#include "app/controlroom/received_room_message.h"
#include "app/controlroom/room_sets.h"
#include "app/controlroom/room_topics.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/preferences_store.h"
#include "app/providers/configuration_provider.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

namespace nubrela {
namespace {

const QString kDeskReadPrefix = QStringLiteral("room_desk_read_");

} // namespace

// The handlers and the decoder are in place before the last line may call onConnected, which
// subscribes: the retained messages that answer a subscription then find both a decoder and a
// receiver.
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
    , m_room(connection.settings().room)
    , m_unsent(preferences) {
    connect(&m_connection, &MqttConnection::connected, this, &RoomFollower::onConnected);
    connect(&m_connection, &MqttConnection::disconnected, this, [this] {
        m_brokerConnected = false;
        // The flag means that the wait for a first answer is over, not that the broker accepted: a
        // lost connection, a refusal and the timeout set it too. state() then gives brokerGone
        // instead of connecting.
        m_brokerAnswered = true;
        Q_EMIT changed();
    });
    connect(&m_connection, &MqttConnection::connectionRefused, this, [this] {
        m_brokerAnswered = true;
        Q_EMIT changed();
    });
    connect(&m_connection, &MqttConnection::published, this,
            [this](int messageId) { m_unsent.acknowledged(messageId); });
    m_connection.setDecoder(roomMessageDecoder(m_room));
    connect(&m_connection, &MqttConnection::messageDecoded, this, &RoomFollower::onMessage);
    // A broker that does not answer within a keep-alive is as good as gone, for the operator.
    QTimer::singleShot(m_connection.settings().keepAlive, this, [this] {
        if (m_brokerConnected) return;
        m_brokerAnswered = true;
        Q_EMIT changed();
    });
    if (m_connection.isConnected()) onConnected();
}

RoomFollower::RoomState RoomFollower::state() const {
    // The broker is judged first, because presence heard before a lost connection is kept and
    // would otherwise still count as following.
    if (!m_brokerConnected) return m_brokerAnswered ? RoomState::brokerGone : RoomState::connecting;
    // Right after subscribing the retained presence is on its way; a room that has never had a
    // watcher has none, and is shown as offline once a keep-alive has passed without one.
    const bool heard = m_watcherOnline.has_value() || m_watchers.known() > 0;
    if (!heard && !m_presenceWaitOver) return RoomState::connecting;
    if (watchersOnline() == 0) return RoomState::watcherOffline;
    return RoomState::following;
}

qsizetype RoomFollower::watchersOnline() const {
    // An optional equals true only when it holds true, so no word yet and offline both add 0. With
    // two watchers in the roster, one of them online, and the single watcher online, this gives 2
    // and watchersKnown gives 3.
    return m_watchers.onlineCount() + (m_watcherOnline == true ? 1 : 0);
}

qsizetype RoomFollower::watchersKnown() const {
    return m_watchers.known() + (m_watcherOnline == true ? 1 : 0);
}

// Loads a unit's set from the preferences on first use and keeps it in memory from then on. The
// reference points into m_read and may dangle once another unit is inserted, so a caller must not
// use it after a co_await.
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
    QStringList unitIds;
    for (const Configuration &config : m_configurations.configurations()) unitIds.append(config.id());
    // Reports still without an acknowledgement go out again. A repeat does no harm to the result:
    // a receiving desk applies only signatures that are still in its unread list.
    const QHash<QString, AlertSignatureSet> unsent = m_unsent.pending(unitIds);
    for (auto it = unsent.cbegin(); it != unsent.cend(); ++it) sendRead(it.key(), *it);
    QTimer::singleShot(m_connection.settings().keepAlive, this, [this] {
        if (m_presenceWaitOver) return;
        m_presenceWaitOver = true;
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void RoomFollower::onMessage(const QVariant &decoded) {
    Message message = receivedRoomMessage(decoded);
    if (!message) return;
    m_inbox.append(std::move(message));
    // While a drain runs, the message just waits: handling suspends, and a second drain could let
    // a later message overtake an earlier one, such as a read overtaking its alert.
    if (!m_draining) drainInbox();
}

// Three new alerts of one unit that arrive together take three turns of the loop but give one
// notification, since notifyTaken runs after it. The flag stays set through notifyTaken, so
// arrivals in that time queue up for the next round.
QCoro::Task<> RoomFollower::drainInbox() {
    m_draining = true;
    // The follower may be destroyed while this coroutine is suspended, and the coroutine's frame
    // outlives it. Members may be touched again only after self is found non-null.
    QPointer self = this;
    while (!m_inbox.isEmpty()) {
        Message message = m_inbox.takeFirst();
        co_await handle(std::move(message));
        if (!self) co_return;
        // One message per turn of the event loop: a burst of large ones never holds it up longer
        // than the largest.
        if (!m_inbox.isEmpty()) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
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
    const QString unitId = message->about.unitId;
    // Both presence kinds concern the room and carry no unit of this desk's list, so they are
    // handled before the lookup that drops unlisted units.
    if (message->about.kind == Kind::watcher) {
        // A cleared presence (empty retained message) means nobody watches.
        m_watcherOnline = message->presence && message->presence->online;
        co_return;
    }
    if (message->about.kind == Kind::watcherPresence) {
        m_watchers.take(message->about.watcherId, message->presence, message->cleared);
        co_return;
    }
    if (!m_configurations.find(unitId)) co_return;
    switch (message->about.kind) {
    case Kind::status:
        if (message->status)
            m_statuses.insert(unitId, *message->status);
        else if (message->cleared)
            m_statuses.remove(unitId);
        co_return;
    case Kind::alert:
        if (message->alert) co_await takeAlert(*message->alert);
        co_return;
    case Kind::readSet:
    case Kind::markRead: {
        if (!message->read) co_return;
        // Reads of alerts this desk does not hold change nothing here, and kept in the bounded
        // read set they would push out the ones that do.
        const UnreadAlerts unread = co_await m_tracking.loadUnreadSignatures(unitId);
        // With a and b unread here and a report of b and c, only b goes on to applyRead.
        AlertSignatureSet taken = room_sets::among(message->read->signatures, unread);
        if (!taken.isEmpty()) co_await applyRead(unitId, std::move(taken));
        co_return;
    }
    case Kind::unread:
        if (message->unread) co_await takeUnreadSet(*message->unread);
        co_return;
    case Kind::watcher:
    case Kind::watcherPresence:
    case Kind::watcherSync:
    case Kind::seen: co_return;
    }
}

QCoro::Task<> RoomFollower::takeAlert(room_messages::NewAlert alert) {
    const Configuration *config = m_configurations.find(alert.unitId);
    if (!config || readSet(alert.unitId).index.contains(alert.signature)) co_return;
    // Copied because the pointer leads into the provider, whose list may change while the calls
    // below are suspended.
    const Configuration system = *config;
    // Delivered twice (a resend after a lost acknowledgement, a watcher that started over): the
    // unread list already has it.
    const UnreadAlerts unread = co_await m_tracking.loadUnreadSignatures(system.id());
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
    // Stored under the key that readSet loads. After a restart takeAlert still finds the
    // signature, and does not bring the alert back when the room's retained unread set arrives
    // again.
    m_preferences.writeText(kDeskReadPrefix + unitId, room_sets::text(read.signatures));
    // Makes notifyTaken count the badge anew even when the burst brought no new alert.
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
        const UnreadAlerts unread = co_await m_tracking.loadUnreadSignatures(system.id());
        if (!self) co_return;
        AlertList stillUnread;
        for (const AlertObject &alert : it->alerts)
            if (unread.contains(alertSignature(alert))) stillUnread.push_back(alert);
        if (stillUnread.empty()) continue;
        units.append(system.id());
        // One unit that is not held back is enough: the beep sounds once after the loop, however
        // many units had alerts.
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

void RoomFollower::sendRead(const QString &unitId, const AlertSignatureSet &signatures) {
    for (const AlertSignatureSet &part : room_sets::reportParts(signatures)) {
        const room_messages::ReadSignatures report{unitId, part, m_connection.settings().clientId};
        const std::optional<int> id = m_connection.publish(room_topics::unitMarkRead(m_room, unitId),
                                                           room_messages::encode(report), 1, false);
        // The id ties the later acknowledgement to this part alone. When publish gives none,
        // nothing is registered, and the part stays among the unsent reads until onConnected sends
        // it again.
        if (id) m_unsent.sent(*id, unitId, part);
    }
}

QCoro::Task<> RoomFollower::markRead(QString unitId, AlertSignatureSet signatures) {
    if (signatures.isEmpty() || !room_topics::isTopicLevel(unitId)) co_return;
    // Noted before publishing, so that the report is not lost when the connection is down or goes
    // before the acknowledgement.
    m_unsent.add(unitId, signatures);
    sendRead(unitId, signatures);
    QPointer self = this;
    co_await applyRead(unitId, std::move(signatures));
    if (!self) co_return;
    // This path does not pass through notifyTaken, so it counts and sets the badge itself.
    const qint64 total =
        co_await m_tracking.getUnreadAlertsCountForConfigs(m_configurations.configurations());
    if (!self) co_return;
    co_await m_notifications.updateAppBadgeCount(total);
    if (self) Q_EMIT self->changed();
}

} // namespace nubrela
