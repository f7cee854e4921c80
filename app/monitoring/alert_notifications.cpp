/*
 * Shows one notification per system and sets the badge count; both operations catch and log what
 * the services throw, so their callers carry on. showAlertNotification asks first whether the
 * system is muted, then has the service started, then shows the text. m_notificationsReady
 * remembers a start that did not fail, so later calls skip it.
 */
#include "app/monitoring/alert_notifications.h"

#include "app/models/log_categories.h"
#include "app/monitoring/alert_mutes.h"

#include "app/platform/badge_service.h"
#include "app/platform/notification_service.h"

#include <limits>

namespace nubrela {

AlertNotifications::AlertNotifications(NotificationService &service, BadgeService &badge,
                                       QString systemLanguage)
    : m_service(service)
    , m_badge(badge)
    , m_systemLanguage(std::move(systemLanguage)) {}

QCoro::Task<bool> AlertNotifications::ensureNotificationsReady() {
    if (m_notificationsReady) co_return true;
    const NotificationService::StartResult result = co_await m_service.start();
    if (result == NotificationService::StartResult::failed) co_return false;
    m_notificationsReady = true;
    co_return true;
}

bool AlertNotifications::alertsHeldBack(const QString &configId) const {
    // Until setMutes has been given an object, nothing is held back.
    return m_mutes && m_mutes->isMuted(configId);
}

QCoro::Task<> AlertNotifications::showAlertNotification(Configuration config, AlertList newAlerts) {
    // Checked ahead of the start, so alerts of a muted system do not start the service by
    // themselves.
    if (newAlerts.empty() || alertsHeldBack(config.id())) co_return;
    try {
        co_await ensureNotificationsReady();
        co_await m_service.show(notificationIdForConfig(config.id()),
                                alertNotificationTitle(config.name(), m_systemLanguage),
                                buildAlertNotificationBody(newAlerts, m_systemLanguage), config.name());
    } catch (...) {
        // A notification that cannot be shown is not worth more than the alerts it summarises:
        // they still count as seen and stay unread.
        qCWarning(lcMonitoring).noquote() << "alert notification not shown:" << currentExceptionText();
    }
}

QCoro::Task<> AlertNotifications::updateAppBadgeCount(qint64 count) {
    try {
        if (!co_await m_badge.isSupported()) co_return;
        // Clamped before the narrowing to int, which could not hold every count: 3000000000
        // becomes 2147483647, and -2 becomes 0.
        const qint64 shown = std::clamp<qint64>(count, 0, std::numeric_limits<int>::max());
        co_await m_badge.setCount(int(shown));
    } catch (...) {
        // The badge is a convenience; nothing else depends on it.
        qCWarning(lcMonitoring).noquote() << "badge not updated:" << currentExceptionText();
    }
}

} // namespace nubrela
