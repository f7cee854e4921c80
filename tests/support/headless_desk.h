#pragma once

#include "app/controlroom/mqtt_connection.h"
#include "app/controlroom/room_follower.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/configuration_provider.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace nubrela::testing {

// A desk without a window that follows a room: the desk's own list, tracking, notifications and
// badge over fakes, and the real follower on a real broker connection. Its stores outlive a
// session, so that a desk can be closed (session gone) and come back with its unread lists.
class HeadlessDesk {
public:
    HeadlessDesk(BrokerSettings settings, const ConfigurationList &units)
        : m_settings(std::move(settings)) {
        QCoro::waitFor(provider.loadConfigurations());
        for (const Configuration &unit : units) provider.addConfiguration(unit);
        open();
    }

    // Starts following, with the same client id (the broker's session for this desk).
    void open() {
        connection = std::make_unique<MqttConnection>(m_settings);
        follower = std::make_unique<RoomFollower>(provider, tracking, notifications, preferences, *connection,
                                                  [this] { ++beeps; });
        subscribed = false;
        QObject::connect(connection.get(), &MqttConnection::subscribed, connection.get(),
                         [this](int) { subscribed = true; });
        QString error;
        if (!connection->start(&error)) throw std::runtime_error(error.toStdString());
    }

    // As the program closing: the connection goes without a goodbye message of its own.
    void close() {
        follower.reset();
        connection.reset();
    }

    qsizetype unreadCount(const QString &unitId) {
        return QCoro::waitFor(tracking.loadUnreadAlerts(unitId)).size();
    }
    UnreadAlertList unread(const QString &unitId) {
        return QCoro::waitFor(tracking.loadUnreadAlerts(unitId));
    }

    FakePreferencesStore preferences;
    FakeSecureStore secureStore;
    ConfigurationProvider provider{secureStore, preferences};
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertNotifications notifications{service, badge, QStringLiteral("en")};
    AlertTracking tracking{preferences, notifications};
    std::unique_ptr<MqttConnection> connection;
    // The broker has taken the desk's subscription: an alert published from now on reaches it.
    bool subscribed = false;
    std::unique_ptr<RoomFollower> follower;
    int beeps = 0;

private:
    BrokerSettings m_settings;
};

} // namespace nubrela::testing
