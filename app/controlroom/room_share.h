#pragma once

#include "app/controlroom/room_messages.h"
#include "app/controlroom/watcher_roster.h"
#include "app/monitoring/alert_signature.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <optional>

namespace nubrela {

struct ReceivedRoomMessage;

class AlertTracking;
class ConfigurationProvider;
class MqttConnection;

// One watcher's share of a room's units, with no coordinator: every watcher publishes a retained
// presence of its own (its last will says "offline"), and each unit falls to the online watcher
// of highest rendezvous weight, so that all of them, reading the same presences, split the units
// alike. A watcher whose will the broker sends (killed, or stopped past its keep-alive) loses its
// units to the others at once.
//
// Any watcher can take any unit over because the unit's tracking state lives on the broker: its
// unread alerts as published and the signatures of its last fetch, retained, and its read set.
// Every watcher follows those topics for every unit; a unit it takes over starts from them (its
// seen set, unread list and read set) before its first poll. Before the first split a watcher
// waits for the retained messages: it reads its own echo, which the broker delivers after them,
// or gives up waiting after a keep-alive.
class RoomShare : public QObject {
    Q_OBJECT
public:
    // What the broker holds of one unit, as last delivered.
    struct BrokerState {
        std::optional<room_messages::UnitUnread> unread;
        std::optional<AlertSignatureSet> seen;
        AlertSignatureSet read;
        // Reads reported while no watcher here held the unit: taken when it falls to this one.
        AlertSignatureSet reportedMeanwhile;
        QSet<QString> reportedIndex;
    };

    // Every reference must outlive the share. `watcherId` is a topic level.
    RoomShare(ConfigurationProvider &configurations, AlertTracking &tracking, MqttConnection &connection,
              QString watcherId, qint64 pollIntervalMs, QObject *parent = nullptr);

    const QString &watcherId() const { return m_watcherId; }
    // The unit has fallen to this watcher and its state is taken: this watcher polls it.
    bool polls(const QString &unitId) const { return m_ready.contains(unitId); }
    // The unit falls to this watcher (its state may still be on its way in).
    bool holds(const QString &unitId) const { return m_held.contains(unitId); }
    qsizetype polledCount() const { return m_ready.size(); }
    const WatcherRoster &roster() const { return m_roster; }
    const BrokerState *brokerState(const QString &unitId) const;

    // A read report for a unit this watcher does not hold: kept (only signatures of the unit's
    // published unread alerts, at most as many) for when the unit falls to it.
    void noteReportedRead(const QString &unitId, const AlertSignatureSet &signatures);
    AlertSignatureSet takeReportedReads(const QString &unitId);

    // The goodbye on this watcher's presence topic; its message id.
    std::optional<int> announceOffline();

Q_SIGNALS:
    // The unit is this watcher's now, its tracking taken from the broker.
    void unitTaken(const QString &unitId);
    // The unit has fallen to another watcher.
    void unitReleased(const QString &unitId);

private:
    void onConnected();
    void onMessage(const ReceivedRoomMessage &message);
    void notePublishedElsewhere(const room_messages::NewAlert &alert);
    void settle();
    void rebalance();
    QCoro::Task<> takeOver(QString unitId, quint64 generation);

    ConfigurationProvider &m_configurations;
    AlertTracking &m_tracking;
    MqttConnection &m_connection;
    QString m_room;
    QString m_watcherId;
    qint64 m_pollIntervalMs = 0;

    WatcherRoster m_roster;
    bool m_settled = false;
    QTimer m_settleBound;
    QHash<QString, BrokerState> m_broker;
    QSet<QString> m_held;
    QSet<QString> m_ready;
    // Counts the changes of hand, so that a takeover overtaken by a release (and a new takeover)
    // does not finish as if nothing had happened.
    QHash<QString, quint64> m_generation;
};

} // namespace nubrela
