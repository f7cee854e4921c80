#pragma once

#include "app/monitoring/alert_signature.h"

namespace nubrela {

// The newest first, by the text form of "time" (absent: ""), compared code unit by code unit; alerts
// of the same time keep their order. The alerts dialog and the reminder's notification both list so.
UnreadAlertList sortedByTimeDescending(UnreadAlertList alerts);

} // namespace nubrela
