#pragma once

#include "app/models/alert.h"

#include <string>

namespace nubrela::testing {

// Alert n of a unit: the same members every time, so a test can tell its alerts apart by number.
inline AlertObject alertNumbered(int n) {
    return Json{{"id", n},
                {"logType", "A"},
                {"device", "Sensore " + std::to_string(n)},
                {"interface", "Zona 1"},
                {"state", "ALLARME"},
                {"time", "2024-05-01 10:00:00"}};
}

inline AlertList alertsFrom(int first, int last) {
    AlertList alerts;
    for (int n = first; n <= last; ++n) alerts.push_back(alertNumbered(n));
    return alerts;
}

} // namespace nubrela::testing
