#pragma once

#include "app/controlroom/room_messages.h"
#include "app/monitoring/alert_signature.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <chrono>
#include <optional>

namespace nubrela {

class AlertTracking;
class ConfigurationProvider;
class MqttConnection;
class PreferencesStore;
class RoomShare;
class StatusMonitor;

// The watcher's side of a room: after every commit of its status monitor it publishes what
// changed. Statuses (with reason and since-time) and the read sets are retained; each new alert
// goes out once at QoS 1, counted as sent only when the broker has acknowledged it, so an alert
// taken while the broker is away is sent again later rather than lost. Desks report what their
// operators read; the publisher merges those reports into the unit's retained read set and
// drops the entries from its own unread lists, which are its outbox.
//
// In a room of several watchers it publishes only for the units its share holds (and hears read
// reports only for those); a unit it takes over starts from what the room published of it.
//
// Nothing of a configuration but its id and name is ever published.
class RoomPublisher : public QObject {
    Q_OBJECT
public:
    // Every reference must outlive the publisher.
    // `lastGoodRefresh`: how often a status is published again only because its unit's last good
    // answer is newer; what a card shows (status, reason, since) goes out at its change.
    RoomPublisher(StatusMonitor &monitor, ConfigurationProvider &configurations, AlertTracking &tracking,
                  PreferencesStore &preferences, MqttConnection &connection, RoomShare &share,
                  std::chrono::milliseconds lastGoodRefresh, QObject *parent = nullptr);

    // The last will on the watcher's presence: "offline". The will is armed before the
    // connection, so its time is when the watcher set out to connect.
    static QByteArray offlinePresence(const QDateTime &since);

    qint64 alertsPublished() const { return m_alertsAcknowledged; }
    // The unit's alerts that need not go out (again): acknowledged by the broker (from this
    // watcher or the room before it took the unit over), or read.
    QSet<QString> accountedFor(const QString &unitId) const;

Q_SIGNALS:
    // A read report was merged and its entries left the unread lists.
    void readSetChanged(const QString &unitId);
    // The broker has taken one of the unit's alerts.
    void alertAcknowledged(const QString &unitId);

private:
    struct SentAlert {
        QString unitId;
        QString signature;
    };
    // What the retained status of a unit says, as last published by this run.
    struct ShownStatus {
        QByteArray body;
        ConfigMonitorStatus status = ConfigMonitorStatus::unknown;
        QDateTime since;
        QDateTime lastGoodAt;
        bool changedThisRun = false; // the status has changed since the first one of this run
    };
    // A unit's status as the broker kept it from before this run: its since-time carries over.
    struct RetainedStatus {
        ConfigMonitorStatus status = ConfigMonitorStatus::unknown;
        QDateTime since;
    };
    // The signatures reported read for one unit since the last turn of the event loop.
    struct PendingReads {
        AlertSignatureSet signatures;
        QSet<QString> index;
    };

    void onConnected();
    void onMonitorChanged();
    void publishStatuses();
    void publishNewAlerts();
    void clearUnitsNoLongerListed();
    void onAcknowledged(int messageId);
    void onSubscribed(int messageId);
    void onMessage(const QVariant &decoded);
    void takeRetainedStatus(const room_messages::UnitStatus &status);
    void queueReadReport(const QString &unitId, const AlertSignatureSet &signatures);
    QCoro::Task<> takePendingReads();
    void publishReadSet(const QString &unitId);
    void onUnitTaken(const QString &unitId);
    AlertSignatureSet storedSet(const QString &key) const;
    void storeSet(const QString &key, const AlertSignatureSet &set);

    StatusMonitor &m_monitor;
    ConfigurationProvider &m_configurations;
    AlertTracking &m_tracking;
    PreferencesStore &m_preferences;
    MqttConnection &m_connection;
    RoomShare &m_share;
    QString m_room;
    std::chrono::milliseconds m_lastGoodRefresh;

    QHash<QString, ShownStatus> m_statuses;
    QHash<QString, AlertSignatureSet> m_published;  // acknowledged by the broker, per unit
    QHash<QString, QSet<QString>> m_publishedIndex; // the same, as hash sets
    QHash<QString, AlertSignatureSet> m_read;       // the room's read set, per unit
    QHash<int, SentAlert> m_inFlight;
    QSet<QString> m_inFlightKeys; // unit id + signature of the messages in m_inFlight
    QSet<QString> m_publishedUnits;
    QHash<QString, RetainedStatus> m_retained;
    // Statuses wait for the broker to have taken the subscription to the retained ones, so that
    // the first status of this run does not replace, unseen, the one whose since-time it keeps.
    std::optional<int> m_statusSubscription;
    bool m_retainedStatusesAsked = false;
    QHash<QString, PendingReads> m_pendingReads;
    bool m_readsScheduled = false;
    bool m_takingReads = false;
    qint64 m_alertsAcknowledged = 0;
};

} // namespace nubrela
