#include "app/controlroom/room_publisher.h"

#include "app/controlroom/mqtt_connection.h"
#include "app/controlroom/received_room_message.h"
#include "app/controlroom/room_sets.h"
#include "app/controlroom/room_share.h"
#include "app/controlroom/room_topics.h"
#include "app/models/json_limits.h"
#include "app/models/log_categories.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/preferences_store.h"
#include "app/providers/configuration_provider.h"

#include <QPointer>
#include <QTimer>

namespace nubrela {
namespace {

const QString kPublishedPrefix = QStringLiteral("room_published_");
const QString kReadPrefix = QStringLiteral("room_read_");
const QString kUnitsKey = QStringLiteral("room_units");

// The line break keeps pairs apart: unit "a" with signature "bc" and unit "ab" with "c" would
// otherwise share the key "abc". A unit id that passed isTopicLevel holds no control character, so
// the first line break always ends the id.
QString flightKey(const QString &unitId, const QString &signature) {
    return unitId + QLatin1Char('\n') + signature;
}

} // namespace

RoomPublisher::RoomPublisher(StatusMonitor &monitor, ConfigurationProvider &configurations,
                             AlertTracking &tracking, PreferencesStore &preferences,
                             MqttConnection &connection, RoomShare &share,
                             std::chrono::milliseconds lastGoodRefresh, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_configurations(configurations)
    , m_tracking(tracking)
    , m_preferences(preferences)
    , m_connection(connection)
    , m_share(share)
    , m_room(connection.settings().room)
    , m_lastGoodRefresh(lastGoodRefresh) {
    for (const Configuration &config : m_configurations.configurations()) {
        const AlertSignatureSet published = storedSet(kPublishedPrefix + config.id());
        m_published.insert(config.id(), published);
        m_publishedIndex.insert(config.id(), QSet<QString>(published.cbegin(), published.cend()));
        m_read.insert(config.id(), storedSet(kReadPrefix + config.id()));
    }
    const AlertSignatureSet units = storedSet(kUnitsKey);
    m_publishedUnits = QSet<QString>(units.cbegin(), units.cend());
    connect(&m_monitor, &StatusMonitor::changed, this, &RoomPublisher::onMonitorChanged);
    connect(&m_connection, &MqttConnection::connected, this, &RoomPublisher::onConnected);
    connect(&m_connection, &MqttConnection::published, this, &RoomPublisher::onAcknowledged);
    connect(&m_connection, &MqttConnection::subscribed, this, &RoomPublisher::onSubscribed);
    m_connection.setDecoder(roomMessageDecoder(m_room));
    connect(&m_connection, &MqttConnection::messageDecoded, this, &RoomPublisher::onMessage);
    connect(&m_share, &RoomShare::unitTaken, this, &RoomPublisher::onUnitTaken);
    // Given up to another watcher: taken back later, its status is worked out afresh.
    connect(&m_share, &RoomShare::unitReleased, this,
            [this](const QString &unitId) { m_statuses.remove(unitId); });
    if (m_connection.isConnected()) onConnected();
}

QByteArray RoomPublisher::offlinePresence(const QDateTime &since) {
    return room_messages::encode(room_messages::WatcherPresence{false, since.toUTC(), 0});
}

QSet<QString> RoomPublisher::accountedFor(const QString &unitId) const {
    QSet<QString> signatures = m_publishedIndex.value(unitId);
    const AlertSignatureSet read = m_read.value(unitId);
    for (const QString &signature : read) signatures.insert(signature);
    return signatures;
}

// The unit's alerts in the room's unread set went out already, from whichever watcher; its read
// set is the room's.
void RoomPublisher::onUnitTaken(const QString &unitId) {
    m_statuses.remove(unitId);
    if (const RoomShare::BrokerState *state = m_share.brokerState(unitId)) {
        if (state->unread) {
            AlertSignatureSet signatures;
            for (const room_messages::NewAlert &alert : state->unread->alerts)
                signatures.append(alert.signature);
            AlertSignatureSet &published = m_published[unitId];
            if (room_sets::merge(published, signatures)) {
                m_publishedIndex[unitId] = QSet<QString>(published.cbegin(), published.cend());
                storeSet(kPublishedPrefix + unitId, published);
            }
        }
        AlertSignatureSet &read = m_read[unitId];
        if (room_sets::merge(read, state->read)) storeSet(kReadPrefix + unitId, read);
    }
    const AlertSignatureSet reported = m_share.takeReportedReads(unitId);
    if (!reported.isEmpty()) queueReadReport(unitId, reported);
    publishStatuses();
}

AlertSignatureSet RoomPublisher::storedSet(const QString &key) const {
    return room_sets::fromText(m_preferences.readText(key).value_or(QString()));
}

void RoomPublisher::storeSet(const QString &key, const AlertSignatureSet &set) {
    m_preferences.writeText(key, room_sets::text(set));
}

void RoomPublisher::onConnected() {
    // Read reports left while the watcher was away wait in its session; the subscription is
    // renewed on every connection in case the broker lost the session.
    m_connection.subscribe(room_topics::anyUnitMarkRead(m_room), 1);
    // The broker gives the retained statuses once per subscription; the first connection of a
    // run is the one whose answer matters.
    if (!m_retainedStatusesAsked)
        m_statusSubscription = m_connection.subscribe(room_topics::anyUnitStatus(m_room), 1);
    // A broker restarted without its store has lost the retained messages: they go out again.
    for (auto it = m_statuses.cbegin(); it != m_statuses.cend(); ++it)
        if (!it->body.isEmpty() && m_share.polls(it.key()))
            m_connection.publish(room_topics::unitStatus(m_room, it.key()), it->body, 1, true);
    for (auto it = m_read.cbegin(); it != m_read.cend(); ++it)
        if (!it->isEmpty() && m_share.polls(it.key())) publishReadSet(it.key());
    clearUnitsNoLongerListed();
}

void RoomPublisher::onSubscribed(int messageId) {
    if (m_retainedStatusesAsked || m_statusSubscription != messageId) return;
    m_retainedStatusesAsked = true;
    publishStatuses();
}

void RoomPublisher::onMonitorChanged() {
    publishStatuses();
    // The unread lists are replaced only by a cycle's commit, which happens while it polls; the
    // other redraws (the preference read among them) bring no new alerts.
    if (m_monitor.isPolling()) publishNewAlerts();
}

void RoomPublisher::publishStatuses() {
    if (!m_retainedStatusesAsked) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Configuration &config : m_configurations.configurations()) {
        const auto committed = m_monitor.configStatuses().constFind(config.id());
        if (committed == m_monitor.configStatuses().constEnd()) continue;
        if (!m_share.polls(config.id())) continue;
        const std::optional<ProbeReason> reason = m_monitor.probeReasons().reasonFor(config.id());
        ShownStatus &shown = m_statuses[config.id()];
        if (shown.body.isEmpty() || shown.status != *committed) {
            if (!shown.body.isEmpty()) shown.changedThisRun = true;
            shown.since = now;
            // The unit has been in this status since before the watcher started (or took over).
            const auto retained = m_retained.constFind(config.id());
            if (!shown.changedThisRun && retained != m_retained.constEnd() &&
                retained->status == *committed && retained->since.isValid() && retained->since < now)
                shown.since = retained->since;
        }
        shown.status = *committed;
        const QDateTime lastGoodAt = reason ? reason->lastGoodAt : QDateTime();
        room_messages::UnitStatus status{config.id(), config.name(),
                                         *committed,  reason ? reason->failure : UnitFailure{},
                                         shown.since, lastGoodAt};
        // A newer last good answer alone waits for its refresh: at every cycle of a sound unit it
        // would make each status a message, while the card shows it only once the unit fails.
        room_messages::UnitStatus held = status;
        held.lastGoodAt = shown.lastGoodAt;
        const bool refreshDue =
            lastGoodAt.isValid() && (!shown.lastGoodAt.isValid() ||
                                     shown.lastGoodAt.msecsTo(lastGoodAt) >= m_lastGoodRefresh.count());
        if (!refreshDue && room_messages::encode(held) == shown.body) continue;
        QByteArray body = room_messages::encode(status);
        if (body == shown.body) continue;
        shown.body = std::move(body);
        shown.lastGoodAt = lastGoodAt;
        m_connection.publish(room_topics::unitStatus(m_room, config.id()), shown.body, 1, true);
        if (!m_publishedUnits.contains(config.id())) {
            m_publishedUnits.insert(config.id());
            storeSet(kUnitsKey, AlertSignatureSet(m_publishedUnits.cbegin(), m_publishedUnits.cend()));
        }
    }
}

void RoomPublisher::publishNewAlerts() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const StatusMonitor::UnreadMap &unread = m_monitor.unreadAlertsByConfig();
    for (auto it = unread.cbegin(); it != unread.cend(); ++it) {
        const Configuration *config = m_configurations.find(it.key());
        if (!config || !m_share.polls(config->id())) continue;
        const QSet<QString> &published = m_publishedIndex[config->id()];
        const AlertSignatureSet &readList = m_read[config->id()];
        const QSet<QString> read(readList.cbegin(), readList.cend());
        for (const AlertObject &entry : *it) {
            const QString signature = alertSignature(entry);
            if (published.contains(signature) || read.contains(signature)) continue;
            if (m_inFlightKeys.contains(flightKey(config->id(), signature))) continue;
            const room_messages::NewAlert alert{
                config->id(), config->name(), now, signature,
                room_messages::alertOfUnreadEntry(entry, config->id(), config->name())};
            const std::optional<int> id = m_connection.publish(room_topics::unitAlerts(m_room, config->id()),
                                                               room_messages::encode(alert), 1, false);
            // Refused by the library: the next commit tries again, the entry is still unread.
            if (!id) continue;
            m_inFlight.insert(*id, SentAlert{config->id(), signature});
            m_inFlightKeys.insert(flightKey(config->id(), signature));
        }
    }
}

void RoomPublisher::clearUnitsNoLongerListed() {
    bool changed = false;
    for (auto it = m_publishedUnits.begin(); it != m_publishedUnits.end();) {
        if (m_configurations.find(*it)) {
            ++it;
            continue;
        }
        // An empty retained message removes the retained one: desks forget the unit.
        m_connection.publish(room_topics::unitStatus(m_room, *it), {}, 1, true);
        m_connection.publish(room_topics::unitReadSet(m_room, *it), {}, 1, true);
        m_connection.publish(room_topics::unitUnread(m_room, *it), {}, 1, true);
        m_connection.publish(room_topics::unitSeen(m_room, *it), {}, 1, true);
        it = m_publishedUnits.erase(it);
        changed = true;
    }
    if (changed) storeSet(kUnitsKey, AlertSignatureSet(m_publishedUnits.cbegin(), m_publishedUnits.cend()));
}

void RoomPublisher::onAcknowledged(int messageId) {
    const auto sent = m_inFlight.constFind(messageId);
    if (sent == m_inFlight.constEnd()) return;
    const SentAlert alert = *sent;
    m_inFlight.erase(sent);
    m_inFlightKeys.remove(flightKey(alert.unitId, alert.signature));
    AlertSignatureSet &published = m_published[alert.unitId];
    if (!room_sets::merge(published, {alert.signature})) return;
    m_publishedIndex[alert.unitId] = QSet<QString>(published.cbegin(), published.cend());
    ++m_alertsAcknowledged;
    storeSet(kPublishedPrefix + alert.unitId, published);
    Q_EMIT alertAcknowledged(alert.unitId);
}

void RoomPublisher::onMessage(const QVariant &decoded) {
    using Kind = room_topics::Parsed::Kind;
    const std::shared_ptr<const ReceivedRoomMessage> message = receivedRoomMessage(decoded);
    if (!message || !m_configurations.find(message->about.unitId)) return;
    // Only the broker's retained copy tells of a previous run; this run's own come back live.
    // Another watcher's statuses are as good as retained ones: the unit may fall to this one.
    if (message->about.kind == Kind::status) {
        if (message->status && (message->retained || !m_share.holds(message->about.unitId)))
            takeRetainedStatus(*message->status);
        return;
    }
    if (message->about.kind != Kind::markRead || !message->read) return;
    const room_messages::ReadSignatures &report = *message->read;
    if (!m_share.holds(report.unitId)) {
        m_share.noteReportedRead(report.unitId, report.signatures);
        return;
    }
    queueReadReport(report.unitId, report.signatures);
}

void RoomPublisher::takeRetainedStatus(const room_messages::UnitStatus &status) {
    if (!status.since.isValid()) return;
    const QString &unitId = status.unitId;
    m_retained.insert(unitId, RetainedStatus{status.status, status.since});
    // Late: this run has published the unit's first status already, with a later since-time.
    const auto shown = m_statuses.find(unitId);
    if (shown == m_statuses.end() || shown->body.isEmpty() || shown->changedThisRun ||
        shown->status != status.status || status.since >= shown->since)
        return;
    shown->body.clear();
    publishStatuses();
}

// A report takes effect at the next turn of the event loop, together with every other report for
// the unit by then: a desk sending a thousand a second costs one merge, one store and one
// message per unit and turn, and a cycle is never held up behind them. Only signatures of the
// unit's unread alerts count: anybody allowed to report could name others, and those would push
// the genuine reads out of the bounded read set.
void RoomPublisher::queueReadReport(const QString &unitId, const AlertSignatureSet &signatures) {
    const std::optional<UnreadAlerts> unread = m_tracking.unreadSignaturesNow(unitId);
    PendingReads &pending = m_pendingReads[unitId];
    // Before the unit's stored lists are read nothing can be told apart: a bounded number waits.
    const qsizetype cap = unread ? room_sets::kept : qsizetype(JsonLimits::received().maxElements);
    room_sets::appendDistinct(
        pending.signatures, pending.index, signatures, cap,
        [&unread](const QString &signature) { return !unread || unread->contains(signature); });
    if (m_readsScheduled || m_takingReads) return;
    m_readsScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_readsScheduled = false;
        takePendingReads();
    });
}

QCoro::Task<> RoomPublisher::takePendingReads() {
    m_takingReads = true;
    QPointer self = this;
    while (!m_pendingReads.isEmpty()) {
        const auto next = m_pendingReads.begin();
        const QString unitId = next.key();
        const AlertSignatureSet reported = std::move(next->signatures);
        m_pendingReads.erase(next);
        const UnreadAlerts unread = co_await m_tracking.loadUnreadSignatures(unitId);
        if (!self) co_return;
        AlertSignatureSet taken = room_sets::among(reported, unread);
        if (taken.isEmpty()) continue;
        AlertSignatureSet &read = m_read[unitId];
        if (room_sets::merge(read, taken)) {
            storeSet(kReadPrefix + unitId, read);
            publishReadSet(unitId);
        }
        co_await m_tracking.removeUnreadAlerts(unitId, std::move(taken));
        if (!self) co_return;
        Q_EMIT readSetChanged(unitId);
    }
    m_takingReads = false;
}

// Sends the whole set, not the additions, because a retained message replaces the one before it.
void RoomPublisher::publishReadSet(const QString &unitId) {
    const room_messages::ReadSignatures set{unitId, m_read.value(unitId), {}};
    m_connection.publish(room_topics::unitReadSet(m_room, unitId), room_messages::encode(set), 1, true);
}

} // namespace nubrela
