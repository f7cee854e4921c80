#pragma once

#include "app/models/alert.h"
#include "app/models/json_limits.h"

#include <QByteArrayView>

#include <optional>

namespace nubrela {

// What the classification reads of an answer's JSON, gathered while the text is read instead of
// from a whole parsed value: the answers' largest shapes then cost little beyond their own text.
// A member that appears twice counts with its last value, as in the parsed value.
struct AnswerJson {
    bool isObject = false;         // the whole value
    bool responseIsObject = false; // its member "response"
    bool wrongLogin = false;       // response.message reads WRONG_USERNAME_OR_PASSWORD
    bool enabled = false;          // response.status reads "1"
    bool disabled = false;         // response.status reads "0"
    std::optional<qint64> count;   // the member "count" as a decimal integer
    bool alertsIsArray = false;    // the member "alerts"
    bool everyAlertAnObject = true;
    AlertList alerts; // its elements, when asked for and every one is an object
};

// nullopt when the text is not one whole JSON value or goes past the limits.
std::optional<AnswerJson> readAnswerJson(QByteArrayView utf8, const JsonLimits &limits, bool keepAlerts);

// What an ordinary integer parser accepts of a member's text form: an optional sign and decimal
// digits. Fractions, exponents, the empty text and values out of range are not integers.
std::optional<qint64> decimalInteger(QByteArrayView text);

} // namespace nubrela
