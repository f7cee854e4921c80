#pragma once

#include "app/controlroom/room_follower.h"
#include "app/controlroom/room_preferences.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

namespace nubrela {

class AlertBeep;
class MqttConnection;
class SecureStore;
class StatusMonitor;

// The home screen's link to a control room. While the room is on, the screen's status monitor
// does not poll: cards, reasons, unread lists and badge are the room's, and notifications and the
// beep come from its alert messages. When the broker or the watcher is gone, the cards show no
// status rather than stale ones, and the desk polls on its own only where the operator has asked
// for that fallback. Owned by the home screen beside its monitor, and gone with it.
class DeskRoomLink : public QObject {
    Q_OBJECT
public:
    enum class Shown { off, connecting, following, brokerGone, watcherOffline };

    // Every reference must outlive the link.
    DeskRoomLink(StatusMonitor &monitor, ConfigurationProvider &configurations, AlertTracking &tracking,
                 AlertNotifications &notifications, PreferencesStore &preferences, SecureStore &secureStore,
                 AlertBeep &beep, QObject *parent = nullptr);
    ~DeskRoomLink() override;

    // Reads the settings and follows the room they name, or stops following. The monitor stops
    // polling before the first wait, so a desk in a room never polls on opening.
    QCoro::Task<> reload();

    bool active() const { return m_follower != nullptr; }
    Shown shown() const;
    bool ownPolling() const;
    // The room's watchers online and known, while it is followed.
    qsizetype watchersOnline() const { return m_follower ? m_follower->watchersOnline() : 0; }
    qsizetype watchersKnown() const { return m_follower ? m_follower->watchersKnown() : 0; }

    // The operator has read these alerts at this desk: the room hears of it.
    QCoro::Task<> alertsRead(QString configId, AlertSignatureSet signatures);

Q_SIGNALS:
    void changed();

private:
    void stopFollowing();
    QCoro::Task<> commitToMonitor();

    StatusMonitor &m_monitor;
    ConfigurationProvider &m_configurations;
    AlertTracking &m_tracking;
    AlertNotifications &m_notifications;
    PreferencesStore &m_preferences;
    SecureStore &m_secureStore;
    AlertBeep &m_beep;

    std::optional<DeskRoomSettings> m_settings;
    std::unique_ptr<MqttConnection> m_connection;
    std::unique_ptr<RoomFollower> m_follower;
    bool m_committing = false;
    bool m_commitAgain = false;
};

} // namespace nubrela
