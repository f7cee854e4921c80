// A system's unread alerts shown from the home screen, marked read, and the badge that counts them.
#include "app/features/home/home_screen_state.h"

#include "app/features/home/home_alerts_dialog.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"

namespace nubrela {

QCoro::Task<> HomeScreenState::showConfigAlertsDialog(Configuration config) {
    const StillShown self(this);
    const UnreadAlertList unread = m_monitor.unreadAlertsByConfig().value(config.id());
    if (unread.isEmpty()) co_return;
    const UnreadAlertList shown = sortedByTimeDescending(unread);
    const AlertSignatureSet signatures = alertSignatureSet(shown);

    Services &services = m_ctx.services;
    AlertsDialogContent content = alertsDialogContent(
        shown, config.name(), [&services](const QString &key) { return services.tr(key); });
    co_await m_ctx.dialogs.alerts(std::move(content));

    // However the dialog closed, what it showed has been read; the tracking outlives the screen.
    AlertTracking &tracking = services.alertTracking();
    co_await tracking.removeUnreadAlerts(config.id(), signatures);
    // Read here is read in the whole room.
    if (self && m_room.active()) co_await m_room.alertsRead(config.id(), signatures);
    UnreadAlertList reloaded = co_await tracking.loadUnreadAlerts(config.id());
    if (!self) co_return;
    m_reminder.alertsRead(config.id());
    m_monitor.setUnreadAlerts(config.id(), std::move(reloaded));
    co_await updateBadgeFromMonitor();
}

QCoro::Task<> HomeScreenState::updateBadgeFromMonitor() {
    co_await m_ctx.services.alertNotifications().updateAppBadgeCount(m_monitor.totalUnreadAlerts());
}

} // namespace nubrela
