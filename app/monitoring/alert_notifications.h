#pragma once

#include "app/models/alert.h"
#include "app/models/configuration.h"
#include "app/monitoring/notification_texts.h"

#include <QCoro/QCoroTask>

namespace nubrela {

class AlertMutes;
class BadgeService;
class NotificationService;

// The process's desktop notifications and launcher badge. One instance per process (the
// background task makes its own), living longer than every operation started on it.
class AlertNotifications {
public:
    AlertNotifications(NotificationService &service, BadgeService &badge,
                       QString systemLanguage = systemLanguageCode());
    AlertNotifications(const AlertNotifications &) = delete;
    AlertNotifications &operator=(const AlertNotifications &) = delete;

    // Starts the service once per process. A start the service refused is remembered as done;
    // false only when the attempt failed, and then the next call tries again.
    QCoro::Task<bool> ensureNotificationsReady();
    bool notificationsReady() const { return m_notificationsReady; }

    // One notification for the system's new alerts, replacing its previous one. Makes sure the
    // service is started first, so alerts fetched before the first synchronisation are not lost.
    // Never fails.
    QCoro::Task<> showAlertNotification(Configuration config, AlertList newAlerts);

    // A muted system's notifications are held back (and so is the beep, by the monitor).
    void setMutes(const AlertMutes *mutes) { m_mutes = mutes; }
    bool alertsHeldBack(const QString &configId) const;

    // Never fails; a negative count shows as 0.
    QCoro::Task<> updateAppBadgeCount(qint64 count);

    const QString &systemLanguage() const { return m_systemLanguage; }

private:
    NotificationService &m_service;
    BadgeService &m_badge;
    QString m_systemLanguage;
    bool m_notificationsReady = false;
    const AlertMutes *m_mutes = nullptr;
};

} // namespace nubrela
