#pragma once

#include "app/models/config_monitor_status.h"

#include <QObject>
#include <QQmlEngine>

// The statuses as the views name them: QML reaches an enum only through a registered type and only
// by names that start with a capital, so the card compares against these instead of raw numbers.
// Each value is the model's own, so the two cannot drift apart.
namespace nubrela::config_monitor_status_names {
Q_NAMESPACE
QML_NAMED_ELEMENT(ConfigMonitorStatus)

enum Value {
    Unknown = int(ConfigMonitorStatus::unknown),
    Ok = int(ConfigMonitorStatus::ok),
    NotEnabled = int(ConfigMonitorStatus::notEnabled),
    Unreachable = int(ConfigMonitorStatus::unreachable),
    WrongLogin = int(ConfigMonitorStatus::wrongLogin),
    CertificateChanged = int(ConfigMonitorStatus::certificateChanged),
};
Q_ENUM_NS(Value)

} // namespace nubrela::config_monitor_status_names
