/*
 * Turns the results of three separate checks into their member names as text. The switches have no
 * default, so a compiler that warns about unhandled members points at a newly added one. The
 * return after each switch catches a value outside the enumeration, and it names a failure so that
 * such a value doesn't read as ok.
 */
#include "app/service/service_results.h"

namespace nubrela {

QString toString(NbrValidationResult result) {
    switch (result) {
    case NbrValidationResult::ok: return QStringLiteral("ok");
    case NbrValidationResult::unreachable: return QStringLiteral("unreachable");
    case NbrValidationResult::wrongWebServerCredentials: return QStringLiteral("wrongWebServerCredentials");
    case NbrValidationResult::wrongCredentials: return QStringLiteral("wrongCredentials");
    case NbrValidationResult::notEnabled: return QStringLiteral("notEnabled");
    case NbrValidationResult::incompatible: return QStringLiteral("incompatible");
    }
    // Reached only by a value that matches no member: 6 cast to this enum, one past incompatible,
    // ends here.
    return QStringLiteral("incompatible");
}

QString toString(GetAlertValidationResult result) {
    switch (result) {
    case GetAlertValidationResult::ok: return QStringLiteral("ok");
    case GetAlertValidationResult::unreachable: return QStringLiteral("unreachable");
    case GetAlertValidationResult::wrongWebServerCredentials:
        return QStringLiteral("wrongWebServerCredentials");
    case GetAlertValidationResult::wrongCredentials: return QStringLiteral("wrongCredentials");
    case GetAlertValidationResult::incompatible: return QStringLiteral("incompatible");
    }
    return QStringLiteral("incompatible");
}

QString toString(SystemCheckOutcome outcome) {
    switch (outcome) {
    case SystemCheckOutcome::ok: return QStringLiteral("ok");
    case SystemCheckOutcome::notEnabled: return QStringLiteral("notEnabled");
    case SystemCheckOutcome::wrongLogin: return QStringLiteral("wrongLogin");
    case SystemCheckOutcome::incompatible: return QStringLiteral("incompatible");
    case SystemCheckOutcome::unreachable: return QStringLiteral("unreachable");
    case SystemCheckOutcome::certificateChanged: return QStringLiteral("certificateChanged");
    }
    // Falls back to unreachable, where the other two overloads fall back to incompatible.
    return QStringLiteral("unreachable");
}

} // namespace nubrela
