#include "app/service/answer_classification.h"

#include "app/models/json_text.h"
#include "app/service/body_text.h"
#include "app/service/http_response_parser.h"

namespace nubrela {

namespace {

constexpr char kWrongLogin[] = "WRONG_USERNAME_OR_PASSWORD";

bool isWebServerRefusal(const UnitAnswer &answer, bool enableWebServerAuth) {
    return enableWebServerAuth && (answer.statusCode == 401 || answer.statusCode == 403);
}

// The body as JSON, decoded by its Content-Type; nullopt is malformed text, and so is a body
// deeper, wider or larger than a unit's answer can be.
std::optional<Json> decodeJsonBody(const UnitAnswer &answer) {
    const auto utf8 = bodyTextAsUtf8(answer.contentType, answer.body);
    if (!utf8) return std::nullopt;
    return parseJson(*utf8, answerJsonLimits());
}

bool memberReads(const Json &object, const char *member, QLatin1StringView expected) {
    const auto text = memberTextForm(object, member);
    return text && *text == expected;
}

} // namespace

JsonLimits answerJsonLimits() {
    // Decoding may double a body's size: every ISO-8859-1 byte above 127 takes two bytes in UTF-8.
    JsonLimits limits = JsonLimits::received();
    limits.maxBytes = 2 * kMaxAnswerBodyBytes;
    return limits;
}

std::optional<qint64> readDecimalInteger(const Json &object, const char *member) {
    const auto text = memberTextForm(object, member);
    if (!text || text->isEmpty()) return std::nullopt;
    // toLongLong alone would also take surrounding spaces; only a sign and digits are integers.
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text->toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

StatusAnswerKind readStatusAnswer(const UnitAnswer &answer, bool enableWebServerAuth) {
    if (isWebServerRefusal(answer, enableWebServerAuth)) return StatusAnswerKind::webServerRefused;
    if (answer.statusCode != 200) return StatusAnswerKind::notOk;
    const auto json = decodeJsonBody(answer);
    if (!json) return StatusAnswerKind::malformedText;
    if (!json->is_object()) return StatusAnswerKind::notAnObject;
    const auto response = json->find("response");
    if (response == json->end() || !response->is_object()) return StatusAnswerKind::notAnObject;
    if (memberReads(*response, "message", QLatin1StringView(kWrongLogin)))
        return StatusAnswerKind::wrongLogin;
    if (memberReads(*response, "status", QLatin1StringView("1"))) return StatusAnswerKind::enabled;
    if (memberReads(*response, "status", QLatin1StringView("0"))) return StatusAnswerKind::disabled;
    return StatusAnswerKind::other;
}

NbrValidationResult classifyNbrValidation(const UnitAnswer &answer, bool enableWebServerAuth) {
    switch (readStatusAnswer(answer, enableWebServerAuth)) {
    case StatusAnswerKind::webServerRefused: return NbrValidationResult::wrongWebServerCredentials;
    case StatusAnswerKind::wrongLogin: return NbrValidationResult::wrongCredentials;
    case StatusAnswerKind::enabled: return NbrValidationResult::ok;
    case StatusAnswerKind::disabled: return NbrValidationResult::notEnabled;
    case StatusAnswerKind::notOk:
    case StatusAnswerKind::malformedText:
    case StatusAnswerKind::notAnObject:
    case StatusAnswerKind::other: return NbrValidationResult::incompatible;
    }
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
    case StatusAnswerKind::malformedText:
    case StatusAnswerKind::notAnObject:
    case StatusAnswerKind::other: return SystemCheckOutcome::incompatible;
    }
    return SystemCheckOutcome::incompatible;
}

NbrValidationResult nbrValidationFailure(ExchangeFailure failure) {
    return failure == ExchangeFailure::malformedText ? NbrValidationResult::incompatible
                                                     : NbrValidationResult::unreachable;
}

ConfigMonitorStatus probeFailure(ExchangeFailure failure) {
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
    return failure == ExchangeFailure::malformedText ? GetAlertValidationResult::incompatible
                                                     : GetAlertValidationResult::unreachable;
}

GetAlertValidationResult classifyAlertValidation(const UnitAnswer &answer, bool enableWebServerAuth) {
    if (isWebServerRefusal(answer, enableWebServerAuth))
        return GetAlertValidationResult::wrongWebServerCredentials;
    if (answer.statusCode != 200) return GetAlertValidationResult::incompatible;
    const auto json = decodeJsonBody(answer);
    if (!json || !json->is_object()) return GetAlertValidationResult::incompatible;
    const auto response = json->find("response");
    if (response != json->end() && response->is_object() &&
        memberReads(*response, "message", QLatin1StringView(kWrongLogin)))
        return GetAlertValidationResult::wrongCredentials;
    if (!readDecimalInteger(*json, "count")) return GetAlertValidationResult::incompatible;
    const auto alerts = json->find("alerts");
    if (alerts == json->end() || !alerts->is_array()) return GetAlertValidationResult::incompatible;
    return GetAlertValidationResult::ok;
}

AlertPollResult classifyAlertFetch(const UnitAnswer &answer) {
    if (answer.statusCode != 200) return AlertPollResult::empty();
    const auto json = decodeJsonBody(answer);
    if (!json || !json->is_object()) return AlertPollResult::empty();
    AlertPollResult result;
    result.count = readDecimalInteger(*json, "count").value_or(0);
    const auto alerts = json->find("alerts");
    if (alerts == json->end() || !alerts->is_array()) return result;
    result.alerts.reserve(alerts->size());
    for (const auto &element : *alerts) {
        if (!element.is_object()) return AlertPollResult::empty();
        result.alerts.push_back(element);
    }
    return result;
}

} // namespace nubrela
