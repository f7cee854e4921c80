#pragma once

#include "app/models/alert.h"
#include "app/models/certificate_trust.h"
#include "app/models/config_monitor_status.h"
#include "app/models/configuration.h"
#include "app/models/durations.h"
#include "app/service/service_results.h"
#include "app/service/unit_failure.h"

#include <QCoroTask>

namespace nubrela {

// The operations that talk to a unit. Each makes its own client, never throws and always ends with
// a result. The record is taken by value: the caller's copy may be gone before the answer arrives.
// trust is what the unit's own host and port may present beyond a certificate that verifies: its
// pin, or first use (the default, for a record with no pin yet). A certificate it refuses ends the
// operation before any request, and with it any credential, is sent.

// The status check's connection to the unit, opened now for a check that will likely follow: no
// request is sent on it, nor any handshake made (see connection_ahead.h). True once it is held.
QCoro::Task<bool> openStatusConnectionAhead(const Configuration &config, const Durations &durations);

// Whether the unit gives any HTTP answer to the base request, and what its certificate was.
struct ReachOutcome {
    bool reachable = false;
    CertificateCheck certificate;
};
QCoro::Task<ReachOutcome> reachUnit(Configuration config, Durations durations, CertificateTrust trust);

// True as soon as the unit gives any HTTP answer to the base request.
QCoro::Task<bool> isSystemReachable(Configuration config, Durations durations = {},
                                    CertificateTrust trust = {});

QCoro::Task<NbrValidationResult> validateNbrWebService(Configuration config, Durations durations = {},
                                                       CertificateTrust trust = {});
QCoro::Task<GetAlertValidationResult>
validateGetAlertWebService(Configuration config, Durations durations = {}, CertificateTrust trust = {});

// The same two with what became of the unit's certificate, for a caller that reports a refused one.
template <class Result> struct ValidationOutcome {
    Result result{};
    CertificateCheck certificate;
};
QCoro::Task<ValidationOutcome<NbrValidationResult>>
validateNbrWebServiceChecked(Configuration config, Durations durations, CertificateTrust trust);
QCoro::Task<ValidationOutcome<GetAlertValidationResult>>
validateGetAlertWebServiceChecked(Configuration config, Durations durations, CertificateTrust trust);

QCoro::Task<ConfigMonitorStatus> probeConfigOnce(Configuration config, Durations durations = {},
                                                 CertificateTrust trust = {});

// A second probe, after durations.probeRetryDelay, only when the first found the unit unreachable.
QCoro::Task<ConfigMonitorStatus> probeConfigWithRetry(Configuration config, Durations durations = {},
                                                      CertificateTrust trust = {});

QCoro::Task<SystemCheckOutcome> checkSystemStatus(Configuration config, Durations durations = {},
                                                  CertificateTrust trust = {});

// The same three, each with the reason of its result beside it.
QCoro::Task<ProbeOutcome> probeOutcomeOnce(Configuration config, Durations durations = {},
                                           CertificateTrust trust = {});
QCoro::Task<ProbeOutcome> probeOutcomeWithRetry(Configuration config, Durations durations = {},
                                                CertificateTrust trust = {});
QCoro::Task<CheckOutcome> checkSystemOutcome(Configuration config, Durations durations = {},
                                             CertificateTrust trust = {});

// The alert fetch with what became of the unit's certificate; answered when the unit gave an HTTP
// answer with status 200.
struct AlertFetchOutcome {
    AlertPollResult result;
    bool answered = false;
    CertificateCheck certificate;
};
QCoro::Task<AlertFetchOutcome> fetchRecentAlertsChecked(Configuration config, Durations durations,
                                                        CertificateTrust trust);

// Never fails: every failure gives the empty result.
QCoro::Task<AlertPollResult> fetchRecentAlerts(Configuration config, Durations durations = {},
                                               CertificateTrust trust = {});

} // namespace nubrela
