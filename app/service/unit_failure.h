#pragma once

#include "app/models/config_monitor_status.h"
#include "app/service/answer_classification.h"
#include "app/service/certificate_check.h"
#include "app/service/service_results.h"

#include <QString>

namespace nubrela {

// Why a unit's status answer was not "enabled", in the terms an operator acts on. It holds what
// went wrong and, for an HTTP answer, its status code: never an address, a query or a login.
enum class UnitFailureKind {
    none, // the unit answered "enabled"
    refused,
    hostNotFound,
    connectionFailed, // reset, unreachable network, cancelled
    timedOut,
    tls,
    httpStatus,     // an HTTP answer other than 200
    webServerLogin, // 401 or 403 while the record sends Basic credentials
    wrongLogin,
    notEnabled,
    unexpectedAnswer,   // an answer of no known form, or an HTTP exchange that broke off
    badAddress,         // the address does not parse: nothing was sent
    certificateChanged, // another key than the pinned one answered: nothing was sent
};

struct UnitFailure {
    UnitFailureKind kind = UnitFailureKind::none;
    int httpStatus = 0; // for httpStatus and webServerLogin

    bool operator==(const UnitFailure &) const = default;
};

UnitFailure failureOfExchange(ExchangeFailure failure);
UnitFailure failureOfStatusAnswer(const UnitAnswer &answer, bool enableWebServerAuth);

// A status probe's result with its reason beside it.
struct ProbeOutcome {
    ConfigMonitorStatus status = ConfigMonitorStatus::unknown;
    UnitFailure failure{};
    // The unit's certificate: firstUse asks the caller to pin it, changed to ask the operator.
    CertificateCheck certificate{};
};

// The check before a console opens, with its reason beside it.
struct CheckOutcome {
    SystemCheckOutcome outcome = SystemCheckOutcome::unreachable;
    UnitFailure failure{};
    CertificateCheck certificate{};
};

// The member name, for logs and tests.
QString toString(UnitFailureKind kind);

} // namespace nubrela
