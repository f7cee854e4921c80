#pragma once

#include "app/controlroom/room_messages.h"
#include "app/controlroom/unsent_reads.h"
#include "app/controlroom/watcher_roster.h"
#include "app/monitoring/alert_signature.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace nubrela {

class AlertNotifications;
class AlertTracking;
class ConfigurationProvider;
class MqttConnection;
class PreferencesStore;
struct ReceivedRoomMessage;

// A desk's side of a room: instead of polling, it follows the watcher through the broker. Unit
// statuses and reasons come from the retained status messages; each alert message is taken once
// (by signature, against the unread list and the room's read set) into the desk's own unread list
// with a notification, the beep and the badge, exactly as a cycle of its own would; alerts read
// at any desk leave the unread list. Messages are handled one after another, in the order the
// broker delivered them. The room's retained unread sets are taken the same way, so a desk that
// joins late (or whose session the broker dropped) gets the alerts published before, once.
//
// A room has one watcher or several, each with a presence of its own (and an earlier release's
// single one): the room is followed while any of them is online.
//
// Only systems of the desk's own list are followed: a message about any other id is ignored.
class RoomFollower : public QObject {
    Q_OBJECT
public:
    enum class RoomState {
        connecting,     // no answer from the broker yet, or no word of the watcher yet
        brokerGone,     // the broker has not answered, or the connection was lost
        watcherOffline, // the broker is there, no watcher is
        following,
    };

    // Every reference must outlive the follower. `beep` is called once per burst of new alerts
    // that are not held back.
    RoomFollower(ConfigurationProvider &configurations, AlertTracking &tracking,
                 AlertNotifications &notifications, PreferencesStore &preferences, MqttConnection &connection,
                 std::function<void()> beep = {}, QObject *parent = nullptr);

    RoomState state() const;
    bool brokerConnected() const { return m_brokerConnected; }
    // The room's watchers that are online, and all that have a presence (an earlier release's
    // watcher counts while it is online).
    qsizetype watchersOnline() const;
    qsizetype watchersKnown() const;
    const QHash<QString, room_messages::UnitStatus> &statuses() const { return m_statuses; }
    // New alerts taken since the follower started, for diagnostics and the benchmark.
    qint64 alertsTaken() const { return m_alertsTaken; }

    // The operator has read these alerts of a system at this desk: they leave its unread list
    // and are reported to the room, so that every other desk drops them too; until the broker has
    // taken the report they are kept with the alert data and sent again at each connection.
    QCoro::Task<> markRead(QString unitId, AlertSignatureSet signatures);

Q_SIGNALS:
    // Something a card shows has changed: a status, the room's state or an unread list.
    void changed();
    // A burst of alert messages has been handled: the unread lists hold them now.
    void alertsDelivered(const QStringList &unitIds);

private:
    using Message = std::shared_ptr<const ReceivedRoomMessage>;
    // A unit's read set in its order (oldest first, for the bound) and as a hash set.
    struct ReadSet {
        AlertSignatureSet signatures;
        QSet<QString> index;
    };
    // This burst's new alerts of a unit, for one notification.
    struct TakenAlerts {
        AlertList alerts;
        QSet<QString> signatures;
    };

    void onConnected();
    void sendRead(const QString &unitId, const AlertSignatureSet &signatures);
    void onMessage(const QVariant &decoded);
    QCoro::Task<> drainInbox();
    QCoro::Task<> handle(Message message);
    QCoro::Task<> takeAlert(room_messages::NewAlert alert);
    QCoro::Task<> takeUnreadSet(room_messages::UnitUnread unread);
    QCoro::Task<> applyRead(QString unitId, AlertSignatureSet signatures);
    QCoro::Task<> notifyTaken();
    ReadSet &readSet(const QString &unitId);

    ConfigurationProvider &m_configurations;
    AlertTracking &m_tracking;
    AlertNotifications &m_notifications;
    PreferencesStore &m_preferences;
    MqttConnection &m_connection;
    std::function<void()> m_beep;
    QString m_room;

    bool m_brokerConnected = false;
    bool m_brokerAnswered = false;
    std::optional<bool> m_watcherOnline; // the earlier release's single watcher
    WatcherRoster m_watchers;
    bool m_presenceWaitOver = false;
    QHash<QString, room_messages::UnitStatus> m_statuses;
    QHash<QString, ReadSet> m_read;
    QList<Message> m_inbox;
    bool m_draining = false;
    QHash<QString, TakenAlerts> m_taken;
    qint64 m_alertsTaken = 0;
    bool m_badgeStale = false; // an unread list has lost entries since the badge was last set
    UnsentReads m_unsent;
};

} // namespace nubrela
