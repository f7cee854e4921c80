#pragma once

#include <QHash>
#include <QObject>
#include <QSet>

namespace nubrela {

class AlertTracking;
class ConfigurationProvider;
class MqttConnection;
class RoomPublisher;
class RoomShare;

// Keeps the broker's copy of each polled unit's tracking state: its unread alerts and the
// signatures of its last fetch, retained, published when they change. Both say only what the
// broker has taken: an alert not yet acknowledged is neither in the unread set nor in the seen
// set, so a watcher that takes the unit over after a crash finds it new and publishes it, and one
// acknowledged is in both, so it is not published again.
class UnitStatePublisher : public QObject {
    Q_OBJECT
public:
    // Every reference must outlive this.
    UnitStatePublisher(ConfigurationProvider &configurations, AlertTracking &tracking,
                       MqttConnection &connection, RoomShare &share, RoomPublisher &publisher,
                       QObject *parent = nullptr);

private:
    struct Published {
        QByteArray unread;
        QByteArray seen;
    };

    void due(const QString &unitId);
    void publishNow(const QString &unitId);

    ConfigurationProvider &m_configurations;
    AlertTracking &m_tracking;
    MqttConnection &m_connection;
    RoomShare &m_share;
    RoomPublisher &m_publisher;
    QString m_room;

    QSet<QString> m_due;
    bool m_scheduled = false;
    QHash<QString, Published> m_published;
};

} // namespace nubrela
