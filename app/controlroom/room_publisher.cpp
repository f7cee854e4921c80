#include "app/controlroom/room_publisher.h"

#include "app/controlroom/mqtt_connection.h"
#include "app/controlroom/room_sets.h"
#include "app/controlroom/room_topics.h"
#include "app/models/log_categories.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/preferences_store.h"
#include "app/providers/configuration_provider.h"

#include <QPointer>

namespace nubrela {
namespace {

const QString kPublishedPrefix = QStringLiteral("room_published_");
const QString kReadPrefix = QStringLiteral("room_read_");
const QString kUnitsKey = QStringLiteral("room_units");

QString flightKey(const QString &unitId, const QString &signature) {
    return unitId + QLatin1Char('\n') + signature;
}

} // namespace

RoomPublisher::RoomPublisher(StatusMonitor &monitor, ConfigurationProvider &configurations,
                             AlertTracking &tracking, PreferencesStore &preferences,
                             MqttConnection &connection, qint64 pollIntervalMs, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_configurations(configurations)
    , m_tracking(tracking)
    , m_preferences(preferences)
    , m_connection(connection)
    , m_room(connection.settings().room)
    , m_pollIntervalMs(pollIntervalMs) {
    for (const Configuration &config : m_configurations.configurations()) {
        m_published.insert(config.id(), storedSet(kPublishedPrefix + config.id()));
        m_read.insert(config.id(), storedSet(kReadPrefix + config.id()));
    }
    const AlertSignatureSet units = storedSet(kUnitsKey);
    m_publishedUnits = QSet<QString>(units.cbegin(), units.cend());
    connect(&m_monitor, &StatusMonitor::changed, this, &RoomPublisher::onMonitorChanged);
    connect(&m_connection, &MqttConnection::connected, this, &RoomPublisher::onConnected);
    connect(&m_connection, &MqttConnection::published, this, &RoomPublisher::onAcknowledged);
    connect(&m_connection, &MqttConnection::messageReceived, this,
            [this](const QString &topic, const QByteArray &payload, bool) { onMessage(topic, payload); });
    if (m_connection.isConnected()) onConnected();
}

QByteArray RoomPublisher::onlinePresence(qint64 pollIntervalMs) {
    return room_messages::encode(
        room_messages::WatcherPresence{true, QDateTime::currentDateTimeUtc(), pollIntervalMs});
}

QByteArray RoomPublisher::offlinePresence() {
    return room_messages::encode(room_messages::WatcherPresence{false, {}, 0});
}

std::optional<int> RoomPublisher::announceOffline() {
    return m_connection.publish(room_topics::watcher(m_room), offlinePresence(), 1, true);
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
    m_connection.publish(room_topics::watcher(m_room), onlinePresence(m_pollIntervalMs), 1, true);
    // A broker restarted without its store has lost the retained messages: they go out again.
    for (auto it = m_statuses.cbegin(); it != m_statuses.cend(); ++it)
        m_connection.publish(room_topics::unitStatus(m_room, it.key()), it->body, 1, true);
    for (auto it = m_read.cbegin(); it != m_read.cend(); ++it)
        if (!it->isEmpty()) publishReadSet(it.key());
    clearUnitsNoLongerListed();
}

void RoomPublisher::onMonitorChanged() {
    publishStatuses();
    // The unread lists are replaced only by a cycle's commit, which happens while it polls; the
    // other redraws (the preference read among them) bring no new alerts.
    if (m_monitor.isPolling()) publishNewAlerts();
}

void RoomPublisher::publishStatuses() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Configuration &config : m_configurations.configurations()) {
        const auto committed = m_monitor.configStatuses().constFind(config.id());
        if (committed == m_monitor.configStatuses().constEnd()) continue;
        if (!room_topics::isTopicLevel(config.id())) continue;
        const std::optional<ProbeReason> reason = m_monitor.probeReasons().reasonFor(config.id());
        ShownStatus &shown = m_statuses[config.id()];
        if (shown.body.isEmpty() || shown.status != *committed) shown.since = now;
        shown.status = *committed;
        room_messages::UnitStatus status{config.id(), config.name(),
                                         *committed,  reason ? reason->failure : UnitFailure{},
                                         shown.since, reason ? reason->lastGoodAt : QDateTime()};
        QByteArray body = room_messages::encode(status);
        if (body == shown.body) continue;
        shown.body = std::move(body);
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
        if (!config || !room_topics::isTopicLevel(config->id())) continue;
        const AlertSignatureSet &published = m_published[config->id()];
        const AlertSignatureSet &read = m_read[config->id()];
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
    ++m_alertsAcknowledged;
    storeSet(kPublishedPrefix + alert.unitId, published);
}

void RoomPublisher::onMessage(const QString &topic, const QByteArray &payload) {
    const std::optional<room_topics::Parsed> parsed = room_topics::parse(m_room, topic);
    if (!parsed || parsed->kind != room_topics::Parsed::Kind::markRead) return;
    std::optional<room_messages::ReadSignatures> report = room_messages::decodeRead(payload);
    // The topic names the unit: a report for another unit in its body is not taken.
    if (!report || report->unitId != parsed->unitId || !m_configurations.find(report->unitId)) return;
    mergeReadReport(std::move(*report));
}

QCoro::Task<> RoomPublisher::mergeReadReport(room_messages::ReadSignatures report) {
    AlertSignatureSet &read = m_read[report.unitId];
    if (!room_sets::merge(read, report.signatures)) co_return;
    storeSet(kReadPrefix + report.unitId, read);
    publishReadSet(report.unitId);
    QPointer self = this;
    const QString unitId = report.unitId;
    co_await m_tracking.removeUnreadAlerts(unitId, report.signatures);
    if (self) Q_EMIT self->readSetChanged(unitId);
}

void RoomPublisher::publishReadSet(const QString &unitId) {
    const room_messages::ReadSignatures set{unitId, m_read.value(unitId), {}};
    m_connection.publish(room_topics::unitReadSet(m_room, unitId), room_messages::encode(set), 1, true);
}

} // namespace nubrela
