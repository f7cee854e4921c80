/*
 * Turns a unit's answer, or a failed exchange, into the result that each kind of request reports.
 * readStatusAnswer() reduces a status answer to one neutral kind, and the validation, probe and
 * check functions each translate that kind into their own result. The alert functions read the
 * body themselves, because they need the count and the alert list. The failure functions do the
 * same translation for exchanges that ended in an error.
 */
#include "app/service/answer_classification.h"

#include "app/service/answer_json.h"
#include "app/service/body_text.h"
#include "app/service/http_response_parser.h"

namespace nubrela {

namespace {

bool isWebServerRefusal(const UnitAnswer &answer, bool enableWebServerAuth) {
    // 401 and 403 mean refused Basic credentials only when that login is switched on. Otherwise
    // they are treated like any other status that is not 200.
    return enableWebServerAuth && (answer.statusCode == 401 || answer.statusCode == 403);
}

// What the body says as JSON, decoded by its Content-Type; nullopt is malformed text, and so is a
// body deeper, wider or larger than a unit's answer can be.
std::optional<AnswerJson> readJsonBody(const UnitAnswer &answer, bool keepAlerts) {
    const auto utf8 = bodyTextAsUtf8(answer.contentType, answer.body);
    if (!utf8) return std::nullopt;
    return readAnswerJson(*utf8, answerJsonLimits(), keepAlerts);
}

} // namespace

JsonLimits answerJsonLimits() {
    // Decoding may double a body's size: every ISO-8859-1 byte above 127 takes two bytes in UTF-8.
    JsonLimits limits = JsonLimits::received();
    // A body of 1000 such bytes becomes 2000 after decoding, so the limit on the decoded text is
    // twice the one on the received body.
    limits.maxBytes = 2 * kMaxAnswerBodyBytes;
    return limits;
}

StatusAnswerKind readStatusAnswer(const UnitAnswer &answer, bool enableWebServerAuth) {
    // Tested before the general status check, which would otherwise report a refused login as
    // notOk.
    if (isWebServerRefusal(answer, enableWebServerAuth)) return StatusAnswerKind::webServerRefused;
    if (answer.statusCode != 200) return StatusAnswerKind::notOk;
    const auto json = readJsonBody(answer, /*keepAlerts=*/false);
    if (!json) return StatusAnswerKind::malformedText;
    // The outer value and the response inside it must both be objects before the flags are read.
    if (!json->isObject || !json->responseIsObject) return StatusAnswerKind::notAnObject;
    // The first flag that is set decides, so a wrong login outranks enabled and disabled.
    if (json->wrongLogin) return StatusAnswerKind::wrongLogin;
    if (json->enabled) return StatusAnswerKind::enabled;
    if (json->disabled) return StatusAnswerKind::disabled;
    return StatusAnswerKind::other;
}

NbrValidationResult classifyNbrValidation(const UnitAnswer &answer, bool enableWebServerAuth) {
    switch (readStatusAnswer(answer, enableWebServerAuth)) {
    case StatusAnswerKind::webServerRefused: return NbrValidationResult::wrongWebServerCredentials;
    case StatusAnswerKind::wrongLogin: return NbrValidationResult::wrongCredentials;
    case StatusAnswerKind::enabled: return NbrValidationResult::ok;
    case StatusAnswerKind::disabled: return NbrValidationResult::notEnabled;
    // Another status than 200 means incompatible here, whereas the probe and the check report it
    // as unreachable.
    case StatusAnswerKind::notOk:
    case StatusAnswerKind::malformedText:
    case StatusAnswerKind::notAnObject:
    case StatusAnswerKind::other: return NbrValidationResult::incompatible;
    }
    // Reached only by a value not named above. The switch has no default case, so a compiler can
    // warn when a new kind is left out.
    return NbrValidationResult::incompatible;
}

ConfigMonitorStatus classifyProbeAnswer(const UnitAnswer &answer, bool enableWebServerAuth) {
    switch (readStatusAnswer(answer, enableWebServerAuth)) {
    // The probe has no row of its own for a refused Basic login: it is a status other than 200.
    case StatusAnswerKind::webServerRefused:
    case StatusAnswerKind::notOk: return ConfigMonitorStatus::unreachable;
    case StatusAnswerKind::wrongLogin: return ConfigMonitorStatus::wrongLogin;
    case StatusAnswerKind::enabled: return ConfigMonitorStatus::ok;
    case StatusAnswerKind::disabled: return ConfigMonitorStatus::notEnabled;
    case StatusAnswerKind::malformedText:
    case StatusAnswerKind::notAnObject:
    case StatusAnswerKind::other: return ConfigMonitorStatus::unknown;
    }
    return ConfigMonitorStatus::unknown;
}

SystemCheckOutcome classifyCheckAnswer(const UnitAnswer &answer, bool enableWebServerAuth) {
    switch (readStatusAnswer(answer, enableWebServerAuth)) {
    case StatusAnswerKind::webServerRefused:
    case StatusAnswerKind::notOk: return SystemCheckOutcome::unreachable;
    case StatusAnswerKind::wrongLogin: return SystemCheckOutcome::wrongLogin;
    case StatusAnswerKind::enabled: return SystemCheckOutcome::ok;
    case StatusAnswerKind::disabled: return SystemCheckOutcome::notEnabled;
    // Answers that cannot be understood are incompatible here; the probe reports the same kinds as
    // unknown.
    case StatusAnswerKind::malformedText:
    case StatusAnswerKind::notAnObject:
    case StatusAnswerKind::other: return SystemCheckOutcome::incompatible;
    }
    return SystemCheckOutcome::incompatible;
}

NbrValidationResult nbrValidationFailure(ExchangeFailure failure) {
    // Malformed text shows that something did answer, so it is not reported as unreachable. A
    // changed certificate has no result of its own here and ends up as unreachable.
    return failure == ExchangeFailure::malformedText ? NbrValidationResult::incompatible
                                                     : NbrValidationResult::unreachable;
}

ConfigMonitorStatus probeFailure(ExchangeFailure failure) {
    // Singled out first, because the line below would report it as unreachable.
    if (failure == ExchangeFailure::certificateChanged) return ConfigMonitorStatus::certificateChanged;
    return failure == ExchangeFailure::malformedText ? ConfigMonitorStatus::unknown
                                                     : ConfigMonitorStatus::unreachable;
}

SystemCheckOutcome checkFailure(ExchangeFailure failure) {
    if (failure == ExchangeFailure::certificateChanged) return SystemCheckOutcome::certificateChanged;
    return failure == ExchangeFailure::malformedText ? SystemCheckOutcome::incompatible
                                                     : SystemCheckOutcome::unreachable;
}

GetAlertValidationResult alertValidationFailure(ExchangeFailure failure) {
    // As in nbrValidationFailure(), a changed certificate is reported as unreachable.
    return failure == ExchangeFailure::malformedText ? GetAlertValidationResult::incompatible
                                                     : GetAlertValidationResult::unreachable;
}

GetAlertValidationResult classifyAlertValidation(const UnitAnswer &answer, bool enableWebServerAuth) {
    if (isWebServerRefusal(answer, enableWebServerAuth))
        return GetAlertValidationResult::wrongWebServerCredentials;
    if (answer.statusCode != 200) return GetAlertValidationResult::incompatible;
    const auto json = readJsonBody(answer, /*keepAlerts=*/false);
    if (!json || !json->isObject) return GetAlertValidationResult::incompatible;
    // Looked at before count and alerts, since a refused login that brings neither would otherwise
    // be called incompatible. Unlike in readStatusAnswer(), a missing response object is no reason
    // to reject the answer.
    if (json->responseIsObject && json->wrongLogin) return GetAlertValidationResult::wrongCredentials;
    // The count has to be present, but its value does not matter: a count of 0 with an empty array
    // is ok.
    if (!json->count || !json->alertsIsArray) return GetAlertValidationResult::incompatible;
    return GetAlertValidationResult::ok;
}

AlertPollResult classifyAlertFetch(const UnitAnswer &answer) {
    // An answer that cannot be used gives the empty result, so the caller gets no reason from
    // here.
    if (answer.statusCode != 200) return AlertPollResult::empty();
    auto json = readJsonBody(answer, /*keepAlerts=*/true);
    if (!json || !json->isObject) return AlertPollResult::empty();
    AlertPollResult result;
    result.count = json->count.value_or(0);
    // Without an alert array the count still stands: a count of 3 and no array gives 3 with an
    // empty list. A missing count is taken as 0.
    if (!json->alertsIsArray) return result;
    // One entry that is not an object discards the whole answer, its count included, so a partly
    // read list is not returned.
    if (!json->everyAlertAnObject) return AlertPollResult::empty();
    result.alerts = std::move(json->alerts);
    return result;
}

} // namespace nubrela
