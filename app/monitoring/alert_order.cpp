/*
 * Sorts unread alerts by comparing their times as text, not as numbers or dates, so "9" comes
 * ahead of "10".
 */
#include "app/monitoring/alert_order.h"

#include "app/models/json_text.h"

#include <algorithm>

namespace nubrela {

UnreadAlertList sortedByTimeDescending(UnreadAlertList alerts) {
    std::stable_sort(alerts.begin(), alerts.end(), [](const AlertObject &a, const AlertObject &b) {
        return memberTextForm(a, "time").value_or(QString()) > memberTextForm(b, "time").value_or(QString());
    });
    return alerts;
}

} // namespace nubrela
