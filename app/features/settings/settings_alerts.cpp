// The alert rows: the reminder of unread alerts and how long the alert history keeps an alert.
#include "app/features/settings/settings_screen_state.h"
#include "app/monitoring/alert_history_retention.h"
#include "app/monitoring/unread_reminder.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/screens/services.h"
#include <algorithm>
#include <iterator>

namespace nubrela {

QVariantList SettingsScreenState::unreadReminderChoices() {
    QVariantList choices;
    for (const int minutes : UnreadReminder::choices) choices.append(minutes);
    return choices;
}

QVariantList SettingsScreenState::alertHistoryKeepChoices() {
    QVariantList choices;
    for (const int days : AlertHistoryRetention::choices) choices.append(days);
    return choices;
}

void SettingsScreenState::setUnreadReminderMinutes(int minutes) {
    if (!unreadReminderChoices().contains(minutes)) return;
    m_unreadReminderMinutes = minutes;
    redraw();
    // Off is the absent value, as on a first start.
    if (minutes == 0)
        m_ctx.services.preferences().remove(store_keys::unreadReminderMinutes);
    else
        writeText(store_keys::unreadReminderMinutes, QString::number(minutes));
}

bool SettingsScreenState::alertHistoryAvailable() const {
    return m_ctx.services.alertHistory() != nullptr;
}

void SettingsScreenState::setAlertHistoryKeepDays(int days) {
    if (std::find(std::begin(AlertHistoryRetention::choices), std::end(AlertHistoryRetention::choices),
                  days) == std::end(AlertHistoryRetention::choices))
        return;
    m_alertHistoryKeepDays = days;
    redraw();
    applyHistoryKeep(days);
}

QCoro::Task<> SettingsScreenState::applyHistoryKeep(int days) {
    Services &services = m_ctx.services;
    const QString key = store_keys::alertHistoryKeep;
    const QString value = AlertHistoryRetention::storedValue(days);
    // The pass reads the stored choice, so it starts once the choice is stored; it goes on even
    // when the screen has closed meanwhile.
    co_await services.preferences().writeText(key, value);
    if (AlertHistoryRetention *retention = services.alertHistoryRetention()) retention->applyNow();
}

} // namespace nubrela
