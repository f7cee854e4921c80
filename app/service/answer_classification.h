#pragma once

#include "app/models/alert.h"
#include "app/models/config_monitor_status.h"
#include "app/models/json_limits.h"
#include "app/service/service_results.h"

#include <QByteArray>

namespace nubrela {

// An HTTP answer as it arrived: what the classification reads, and nothing else.
struct UnitAnswer {
    int statusCode = 0;
    QByteArray contentType; // the raw Content-Type value, empty when there was none
    QByteArray body;
};

// Why an exchange ended without an answer to classify.
enum class ExchangeFailure {
    timedOut,           // the whole-exchange limit was reached
    refused,            // nothing listens at the unit's port
    hostNotFound,       // the host name does not resolve
    connection,         // reset, unreachable network, and the rest of the network layer
    tls,                // handshake failed, also a certificate refused by the unit's exception rule
    certificateChanged, // the unit's address presented another key than the one pinned for it
    protocol,           // bad answer, too many redirects
    malformedText,      // the address does not parse
    other,
};

// What a status answer says, in the order its rows are tried; the three status operations each
// map it to their own result.
enum class StatusAnswerKind {
    webServerRefused, // 401 or 403 while the record sends Basic credentials
    notOk,            // any other status code but 200
    malformedText,    // Content-Type or body bytes undecodable, or not JSON
    notAnObject,      // no object, or no "response" object
    wrongLogin,
    enabled,
    disabled,
    other,
};

// What an answer body may hold as JSON; beyond it the body is malformed text.
JsonLimits answerJsonLimits();

StatusAnswerKind readStatusAnswer(const UnitAnswer &answer, bool enableWebServerAuth);

NbrValidationResult classifyNbrValidation(const UnitAnswer &answer, bool enableWebServerAuth);
ConfigMonitorStatus classifyProbeAnswer(const UnitAnswer &answer, bool enableWebServerAuth);
SystemCheckOutcome classifyCheckAnswer(const UnitAnswer &answer, bool enableWebServerAuth);

NbrValidationResult nbrValidationFailure(ExchangeFailure failure);
ConfigMonitorStatus probeFailure(ExchangeFailure failure);
SystemCheckOutcome checkFailure(ExchangeFailure failure);

GetAlertValidationResult classifyAlertValidation(const UnitAnswer &answer, bool enableWebServerAuth);
GetAlertValidationResult alertValidationFailure(ExchangeFailure failure);

// The alert fetch never fails: anything unusable gives the empty result (or no alerts).
AlertPollResult classifyAlertFetch(const UnitAnswer &answer);

} // namespace nubrela
