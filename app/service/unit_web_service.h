#pragma once

#include "app/models/alert.h"
#include "app/models/config_monitor_status.h"
#include "app/models/configuration.h"
#include "app/models/durations.h"
#include "app/service/service_results.h"
#include "app/service/unit_failure.h"

#include <QCoroTask>

namespace nubrela {

// The operations that talk to a unit. Each makes its own client, never throws and always ends with
// a result. The record is taken by value: the caller's copy may be gone before the answer arrives.

// True as soon as the unit gives any HTTP answer to the base request.
QCoro::Task<bool> isSystemReachable(Configuration config, Durations durations = {});

QCoro::Task<NbrValidationResult> validateNbrWebService(Configuration config, Durations durations = {});
QCoro::Task<GetAlertValidationResult> validateGetAlertWebService(Configuration config,
                                                                 Durations durations = {});

QCoro::Task<ConfigMonitorStatus> probeConfigOnce(Configuration config, Durations durations = {});

// A second probe, after durations.probeRetryDelay, only when the first found the unit unreachable.
QCoro::Task<ConfigMonitorStatus> probeConfigWithRetry(Configuration config, Durations durations = {});

QCoro::Task<SystemCheckOutcome> checkSystemStatus(Configuration config, Durations durations = {});

// The same three, each with the reason of its result beside it.
QCoro::Task<ProbeOutcome> probeOutcomeOnce(Configuration config, Durations durations = {});
QCoro::Task<ProbeOutcome> probeOutcomeWithRetry(Configuration config, Durations durations = {});
QCoro::Task<CheckOutcome> checkSystemOutcome(Configuration config, Durations durations = {});

// Never fails: every failure gives the empty result.
QCoro::Task<AlertPollResult> fetchRecentAlerts(Configuration config, Durations durations = {});

} // namespace nubrela
