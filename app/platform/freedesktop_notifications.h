#pragma once

#include "app/platform/notification_service.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace nubrela {

// Desktop notifications through the freedesktop org.freedesktop.Notifications service on the
// session bus. The server picks the id of every notification it shows; to keep "one notification
// per system" the id the server gave last for each of our ids goes out as replaces_id.
// The service has no subtitle line: the system's name is already in the title, so it is not sent.
class FreedesktopNotifications final : public QObject, public NotificationService {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus());

    QCoro::Task<StartResult> start() override;
    QCoro::Task<bool> show(int id, QString title, QString body, QString subtitle) override;
    // A click on the notification body is its "default" action, which every notification offers.
    void setActivationHandler(std::function<void()> handler) override;

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &action);

private:
    std::function<void()> m_activated;
    QDBusConnection m_bus;
    QHash<int, uint> m_serverIds;
    // A server with "body-markup" reads the body as markup; alert texts come from the unit and
    // are escaped so they show as written.
    bool m_bodyIsMarkup = false;
};

} // namespace nubrela
