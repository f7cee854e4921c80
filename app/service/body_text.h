#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace nubrela {

// A Content-Type value split into its media type (lower case) and its charset parameter.
struct MediaType {
    QByteArray type;                   // e.g. "application/json"; empty when there was no Content-Type
    std::optional<QByteArray> charset; // as sent, unquoted
};

// nullopt when the value does not parse as a media type with parameters; an empty value is the
// same as no Content-Type at all.
std::optional<MediaType> parseContentType(QByteArrayView value);

// The body as text by its Content-Type: application/json without a charset is UTF-8, a charset
// parameter names the set, anything else is ISO-8859-1. nullopt is malformed text: a Content-Type
// that does not parse, a character set that is not known, or bytes invalid in their set.
std::optional<QString> decodeBodyText(QByteArrayView contentType, QByteArrayView body);

} // namespace nubrela
