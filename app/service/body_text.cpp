/*
 * Turns an answer body into UTF-8 text, using the Content-Type to choose how its bytes are read.
 * The header value is first split by a cursor that moves forward only, and a value that breaks the
 * grammar ends the work before the body is looked at. The charset, or without one the media type,
 * then picks one of three paths: a strict UTF-8 check, a direct Latin-1 conversion, or Qt's
 * decoder for a named set. Failures come back as nullopt, so an empty body stays distinct from an
 * undecodable one.
 */
#include "app/service/body_text.h"

#include "app/models/strict_utf8.h"

#include <QStringDecoder>

namespace nubrela {

namespace {

// Delimiters such as '/', ';', '=' and the double quote are not token characters, so token() stops
// in front of them and leaves them for take().
bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~': return true;
    default: return false;
    }
}

bool isWhitespace(char c) {
    return c == ' ' || c == '\t';
}

// A small cursor over the header value, following the grammar of a media type with parameters.
class Reader {
public:
    explicit Reader(QByteArrayView text)
        : m_text(text) {}
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }
    void skipWhitespace() {
        while (!atEnd() && isWhitespace(peek())) ++m_pos;
    }
    // Moves only on a match, so after a failed take the same character can still be tried as
    // something else.
    bool take(char c) {
        if (atEnd() || peek() != c) return false;
        ++m_pos;
        return true;
    }
    std::optional<QByteArray> token() {
        const qsizetype start = m_pos;
        while (!atEnd() && isTokenChar(peek())) ++m_pos;
        // An empty token is a failure, which refuses values such as "/json" or "text/html;
        // charset=".
        if (m_pos == start) return std::nullopt;
        return m_text.sliced(start, m_pos - start).toByteArray();
    }
    std::optional<QByteArray> quotedString() {
        if (!take('"')) return std::nullopt;
        QByteArray value;
        while (!atEnd()) {
            const char c = m_text[m_pos++];
            if (c == '"') return value;
            // A backslash makes the next byte literal, so an escaped quote does not end the
            // string; a backslash as the last byte has nothing to escape.
            if (c == '\\') {
                if (atEnd()) return std::nullopt;
                value.append(m_text[m_pos++]);
            } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                return std::nullopt;
            } else {
                value.append(c);
            }
        }
        // The text ran out before the closing quote.
        return std::nullopt;
    }

private:
    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

// Straight from bytes to bytes: every byte is the character of that number.
QByteArray latin1AsUtf8(QByteArrayView bytes) {
    // For example, 0xE9 becomes 0xC3 0xA9: the top two bits go into the first byte, the low six
    // into the second.
    QByteArray utf8;
    utf8.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            utf8.append(byte);
        } else {
            utf8.append(char(0xC0 | (code >> 6)));
            utf8.append(char(0x80 | (code & 0x3F)));
        }
    }
    return utf8;
}

bool isUtf8Name(const QByteArray &charset) {
    const QByteArray name = charset.toLower();
    return name == "utf-8" || name == "utf8";
}

} // namespace

std::optional<MediaType> parseContentType(QByteArrayView value) {
    const QByteArrayView trimmed = value.trimmed();
    if (trimmed.isEmpty()) return MediaType{};
    Reader reader(trimmed);
    const auto type = reader.token();
    if (!type || !reader.take('/')) return std::nullopt;
    const auto subtype = reader.token();
    if (!subtype) return std::nullopt;
    MediaType media{(*type + '/' + *subtype).toLower(), std::nullopt};
    while (true) {
        reader.skipWhitespace();
        if (reader.atEnd()) return media;
        if (!reader.take(';')) return std::nullopt;
        reader.skipWhitespace();
        if (reader.atEnd() || reader.peek() == ';') continue; // an empty parameter is allowed
        const auto name = reader.token();
        if (!name || !reader.take('=')) return std::nullopt;
        const auto parameterValue =
            (!reader.atEnd() && reader.peek() == '"') ? reader.quotedString() : reader.token();
        if (!parameterValue) return std::nullopt;
        // The first charset counts; a second one is a contradiction we refuse to guess about.
        if (name->toLower() == "charset") {
            if (media.charset) return std::nullopt;
            media.charset = *parameterValue;
        }
    }
}

std::optional<QByteArray> bodyTextAsUtf8(QByteArrayView contentType, const QByteArray &body) {
    const auto media = parseContentType(contentType);
    if (!media) return std::nullopt;
    // A charset overrides the media type, so application/json with another charset goes to the
    // decoder below.
    const bool utf8 = media->charset ? isUtf8Name(*media->charset) : media->type == "application/json";
    if (utf8) {
        if (!isStrictUtf8(body)) return std::nullopt;
        return body;
    }
    if (!media->charset) return latin1AsUtf8(body);
    // Stateless makes a sequence cut off at the end of the body an error instead of being held
    // back for a further call.
    QStringDecoder decoder(media->charset->constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) return std::nullopt;
    // decode() returns a lazy object; storing it as a QString does the conversion, which has to
    // happen before hasError() is asked.
    const QString text = decoder.decode(body);
    if (decoder.hasError()) return std::nullopt;
    return text.toUtf8();
}

} // namespace nubrela
