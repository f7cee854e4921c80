/*
 * Maps two sources of trouble, an exchange that brought no answer and a status answer that was
 * read, onto one set of failure kinds, and names those kinds as text. A caller with an answer uses
 * the second mapping, which can also report none, meaning the unit is fine. The HTTP status code
 * travels along only where the status itself is the reason.
 */
#include "app/service/unit_failure.h"

namespace nubrela {

UnitFailure failureOfExchange(ExchangeFailure failure) {
    switch (failure) {
    case ExchangeFailure::timedOut: return {UnitFailureKind::timedOut};
    case ExchangeFailure::refused: return {UnitFailureKind::refused};
    case ExchangeFailure::hostNotFound: return {UnitFailureKind::hostNotFound};
    case ExchangeFailure::connection: return {UnitFailureKind::connectionFailed};
    case ExchangeFailure::tls: return {UnitFailureKind::tls};
    case ExchangeFailure::certificateChanged: return {UnitFailureKind::certificateChanged};
    // Includes a redirect chain that is too long: with a limit of five, the sixth redirect answer
    // ends as a protocol failure.
    case ExchangeFailure::protocol: return {UnitFailureKind::unexpectedAnswer};
    // Malformed text here concerns the address; malformed text in a status answer becomes
    // unexpectedAnswer below.
    case ExchangeFailure::malformedText: return {UnitFailureKind::badAddress};
    case ExchangeFailure::other: return {UnitFailureKind::connectionFailed};
    }
    return {UnitFailureKind::connectionFailed};
}

// The flag only affects how the answer is read; the mapping itself doesn't depend on it.
UnitFailure failureOfStatusAnswer(const UnitAnswer &answer, bool enableWebServerAuth) {
    switch (readStatusAnswer(answer, enableWebServerAuth)) {
    case StatusAnswerKind::webServerRefused: return {UnitFailureKind::webServerLogin, answer.statusCode};
    case StatusAnswerKind::notOk: return {UnitFailureKind::httpStatus, answer.statusCode};
    case StatusAnswerKind::wrongLogin: return {UnitFailureKind::wrongLogin};
    case StatusAnswerKind::enabled: return {UnitFailureKind::none};
    case StatusAnswerKind::disabled: return {UnitFailureKind::notEnabled};
    // These three differ in how the body failed to make sense, a distinction that is dropped here.
    case StatusAnswerKind::malformedText:
    case StatusAnswerKind::notAnObject:
    case StatusAnswerKind::other: return {UnitFailureKind::unexpectedAnswer};
    }
    return {UnitFailureKind::unexpectedAnswer};
}

QString toString(UnitFailureKind kind) {
    switch (kind) {
    case UnitFailureKind::none: return QStringLiteral("none");
    case UnitFailureKind::refused: return QStringLiteral("refused");
    case UnitFailureKind::hostNotFound: return QStringLiteral("hostNotFound");
    case UnitFailureKind::connectionFailed: return QStringLiteral("connectionFailed");
    case UnitFailureKind::timedOut: return QStringLiteral("timedOut");
    case UnitFailureKind::tls: return QStringLiteral("tls");
    case UnitFailureKind::httpStatus: return QStringLiteral("httpStatus");
    case UnitFailureKind::webServerLogin: return QStringLiteral("webServerLogin");
    case UnitFailureKind::wrongLogin: return QStringLiteral("wrongLogin");
    case UnitFailureKind::notEnabled: return QStringLiteral("notEnabled");
    case UnitFailureKind::unexpectedAnswer: return QStringLiteral("unexpectedAnswer");
    case UnitFailureKind::badAddress: return QStringLiteral("badAddress");
    case UnitFailureKind::certificateChanged: return QStringLiteral("certificateChanged");
    }
    // Only a value outside the enumeration gets here; it must not read as none, which stands for
    // success.
    return QStringLiteral("unexpectedAnswer");
}

} // namespace nubrela
