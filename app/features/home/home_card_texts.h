#pragma once

#include "app/models/config_monitor_status.h"
#include "app/monitoring/alert_mutes.h"
#include "app/service/unit_failure.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>

namespace nubrela {

// What the home screen says of a system beyond its colour, in the language in force.
struct HomeCardWords {
    std::function<QString(const QString &key)> translate;
    QLocale locale;
    QDateTime now; // a time of today shows as its hour alone
};

// Why a system is in its status, in plain words: "Unreachable since 08:02: connection refused".
// Empty for ok. since, when valid, is when the trouble began (ProbeReason::troubleSince).
QString statusReasonText(ConfigMonitorStatus status, const UnitFailure &failure, const QDateTime &since,
                         const HomeCardWords &words);

// "Muted until 14:30", or until the operator unmutes it.
QString muteText(const AlertMutes::Mute &mute, const HomeCardWords &words);

// The status a check outcome stands for, to name it the way the cards do.
ConfigMonitorStatus statusOfCheck(SystemCheckOutcome outcome);

} // namespace nubrela
