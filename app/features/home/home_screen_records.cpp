// Removing and replacing systems from the home screen: the delete (with or without its alert
// history), the import and export of configuration files, and the alert data and monitor state
// that go with a removed system.
#include "app/features/home/home_screen_state.h"

#include "app/features/home/config_file_actions.h"
#include "app/monitoring/alert_mutes.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/alert_history.h"
#include "app/platform/file_dialogs.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"

namespace nubrela {

// A deleted or replaced system's mute goes with its alert data. Both stores live for the whole
// run, so this may finish without the screen.
QCoro::Task<> HomeScreenState::clearSystemAlertData(AlertTracking &tracking, AlertMutes &mutes,
                                                    QString configId) {
    co_await tracking.clearStoredAlertData(configId);
    co_await mutes.unmute(configId);
}

ConfigFileActions *HomeScreenState::makeFileActions() {
    Services &services = m_ctx.services;
    AlertTracking &tracking = services.alertTracking();
    AlertMutes &mutes = services.alertMutes();
    return new ConfigFileActions(
        services.configurations(), services.platform().fileDialogs,
        ConfigFileHooks{
            .translate = [&services](const QString &key) { return services.tr(key); },
            .showNotice =
                [this](const QString &text) {
                    m_ctx.dialogs.notice(text, m_ctx.services.durations().noticeDuration);
                },
            // The tracking lives for the whole run, so the import may go on without the screen.
            .clearStoredAlertData =
                [&tracking, &mutes](QString configId) {
                    return clearSystemAlertData(tracking, mutes, std::move(configId));
                },
            .forgetMonitorStateOf = [this](const QStringList &ids) { forgetMonitorStateOf(ids); },
        },
        this);
}

QCoro::Task<> HomeScreenState::deleteConfiguration(Configuration config) {
    const StillShown self(this);
    Services &services = m_ctx.services;
    const bool confirmed = co_await m_ctx.dialogs.confirm(
        services.tr(QStringLiteral("delete_config_confirm_title")),
        services.tr(QStringLiteral("delete_config_confirm_message")), services.tr(QStringLiteral("delete")),
        services.tr(QStringLiteral("cancel")));
    if (!self || !confirmed) co_return;
    bool keepHistory = true;
    AlertHistory *history = services.alertHistory();
    bool hasHistory = false;
    if (history) {
        const QString id = config.id();
        hasHistory = co_await history->hasAlertsOf(id);
        if (!self) co_return;
    }
    if (hasHistory) {
        // Keeping is what a dismissal gives: the history is removed only on the explicit choice.
        const bool removeHistory = co_await m_ctx.dialogs.confirm(
            services.tr(QStringLiteral("delete_history_title")),
            services.tr(QStringLiteral("delete_history_message")).arg(config.name()),
            services.tr(QStringLiteral("delete_history_remove")),
            services.tr(QStringLiteral("delete_history_keep")));
        if (!self) co_return;
        keepHistory = !removeHistory;
    }

    // The operator has confirmed: the deletion goes through even if the screen closes meanwhile.
    if (!keepHistory) {
        const QString id = config.id();
        co_await history->forgetSystem(id);
    }
    co_await clearSystemAlertData(services.alertTracking(), services.alertMutes(), config.id());
    services.configurations().removeConfiguration(config.id());
    if (!self) co_return;
    m_monitor.forgetConfiguration(config.id());
    co_await updateBadgeFromMonitor();
}

QCoro::Task<> HomeScreenState::importConfig() {
    co_await m_fileActions->importConfig();
}

QCoro::Task<> HomeScreenState::exportConfig() {
    co_await m_fileActions->exportConfig();
}

void HomeScreenState::forgetMonitorStateOf(const QStringList &ids) {
    // One redraw for the whole change, and the badge to what the systems still listed hold.
    m_redrawsHeld = true;
    for (const QString &id : ids) m_monitor.forgetConfiguration(id);
    m_redrawsHeld = false;
    redraw();
    updateBadgeFromMonitor();
}

} // namespace nubrela
