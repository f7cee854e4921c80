#pragma once

#include <QString>

namespace nubrela {

// The form's check of the status service; the order of the members is the product's.
enum class NbrValidationResult {
    ok,
    unreachable,
    wrongWebServerCredentials,
    wrongCredentials,
    notEnabled,
    incompatible
};

// The form's check of the alert service.
enum class GetAlertValidationResult {
    ok,
    unreachable,
    wrongWebServerCredentials,
    wrongCredentials,
    incompatible
};

// What the home screen learns before it opens a unit's web console.
enum class SystemCheckOutcome { ok, notEnabled, wrongLogin, incompatible, unreachable, certificateChanged };

// The member names, as the check tool prints them.
QString toString(NbrValidationResult result);
QString toString(GetAlertValidationResult result);
QString toString(SystemCheckOutcome outcome);

} // namespace nubrela
