#pragma once

#include "app/models/alert.h"
#include "app/models/json_limits.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace nubrela {

// Decodes JSON text without throwing; nullopt for anything that is not one whole JSON value
// (invalid UTF-8 inside strings included) or that goes past the limits. Texts from outside pass
// JsonLimits::received(); the default fits what this program writes to its own stores.
std::optional<Json> parseJson(const QByteArray &utf8, const JsonLimits &limits = JsonLimits::storedText());
std::optional<Json> parseJson(const QString &text, const JsonLimits &limits = JsonLimits::storedText());

// Compact JSON text (no whitespace between tokens), members in their stored order.
QString compactJson(const Json &value);
QByteArray compactJsonUtf8(const Json &value);

// A member compared "as text": a string as it stands, any other value by its usual JSON text form
// (the number 1 reads as "1"); a missing or null member is nullopt and matches nothing.
std::optional<QString> jsonTextForm(const Json &value);
std::optional<QString> memberTextForm(const Json &object, const char *member);

inline QString toQString(const std::string &utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}
inline std::string toStdString(const QString &text) {
    return text.toStdString();
}

} // namespace nubrela
