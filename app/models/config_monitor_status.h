#pragma once

#include <QString>

#include <optional>

namespace nubrela {

// The index of each member is what the card's colour is chosen by: keep the order.
enum class ConfigMonitorStatus : int {
    unknown = 0,
    ok = 1,
    notEnabled = 2,
    unreachable = 3,
    wrongLogin = 4,
    // The unit's address presented another key than the one pinned for it: nothing was sent.
    certificateChanged = 5,
};

QString toString(ConfigMonitorStatus status);
std::optional<ConfigMonitorStatus> configMonitorStatusFromString(const QString &name);

} // namespace nubrela
