/*
 * Converts a ConfigMonitorStatus to its name and back through one table, so both directions agree.
 */
#include "app/models/config_monitor_status.h"

#include <array>
#include <utility>

namespace nubrela {

namespace {
// A new status needs a row here and a larger count; without its row toString answers "unknown" for
// it.
constexpr std::array<std::pair<ConfigMonitorStatus, const char *>, 6> kNames{{
    {ConfigMonitorStatus::unknown, "unknown"},
    {ConfigMonitorStatus::ok, "ok"},
    {ConfigMonitorStatus::notEnabled, "notEnabled"},
    {ConfigMonitorStatus::unreachable, "unreachable"},
    {ConfigMonitorStatus::wrongLogin, "wrongLogin"},
    {ConfigMonitorStatus::certificateChanged, "certificateChanged"},
}};
} // namespace

QString toString(ConfigMonitorStatus status) {
    for (const auto &[value, name] : kNames)
        if (value == status) return QString::fromLatin1(name);
    return QStringLiteral("unknown");
}

// The match is exact, so "OK" gives nullopt, not the unknown status.
std::optional<ConfigMonitorStatus> configMonitorStatusFromString(const QString &name) {
    for (const auto &[value, text] : kNames)
        if (name == QLatin1String(text)) return value;
    return std::nullopt;
}

} // namespace nubrela
