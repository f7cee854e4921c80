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

// The body's text in UTF-8, read by its Content-Type: application/json without a charset is
// UTF-8, a charset parameter names the set, anything else is ISO-8859-1. nullopt is malformed
// text: a Content-Type that does not parse, a character set that is not known, or bytes invalid in
// their set. A body that is UTF-8 already comes back as itself, shared, not copied: an answer of
// the largest size is then held once.
std::optional<QByteArray> bodyTextAsUtf8(QByteArrayView contentType, const QByteArray &body);

} // namespace nubrela
