#pragma once

#include "app/monitoring/alert_order.h"
#include "app/monitoring/alert_signature.h"
#include "app/screens/dialog_presenter.h"

#include <QString>

#include <functional>

namespace nubrela {

// One box per alert, in the given order, with up to four lines: device, interface, state and time.
// A line whose value is missing or blank once trimmed is left out.
AlertsDialogContent alertsDialogContent(const UnreadAlertList &alerts, const QString &systemName,
                                        const std::function<QString(const QString &key)> &translate);

} // namespace nubrela
