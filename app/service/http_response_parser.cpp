#include "app/service/http_response_parser.h"

#include <algorithm>

namespace nubrela {

namespace {

constexpr QByteArrayView kVersionPrefix = "HTTP/";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Control characters other than the tab have no place in a status line or a field.
bool hasControlCharacters(QByteArrayView text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

bool isTokenCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)) return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

QByteArrayView trimmedBlanks(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front())) text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back())) text.chop(1);
    return text;
}

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decimal digits only, at most `limit`; nullopt for anything else or a larger value.
std::optional<qsizetype> readLength(QByteArrayView text, qsizetype limit) {
    if (text.isEmpty()) return std::nullopt;
    qsizetype value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return value;
}

} // namespace

HttpResponseParser::HttpResponseParser(HttpResponseLimits limits)
    : m_limits(limits) {}

HttpResponseParser::Progress HttpResponseParser::feed(QByteArrayView bytes) {
    if (m_progress != Progress::needMore) return m_progress;
    if (m_read > 0) {
        m_buffer.remove(0, m_read);
        m_scanned -= m_read;
        m_read = 0;
    }
    // Body bytes go straight into the body: through the buffer they would be copied twice.
    if (m_buffer.isEmpty() && (m_stage == Stage::bodyByLength || m_stage == Stage::chunkData)) {
        const qsizetype count = std::min(m_remaining, bytes.size());
        m_body.append(bytes.first(count));
        m_remaining -= count;
        bytes = bytes.sliced(count);
        if (m_remaining > 0) return m_progress;
    }
    m_buffer.append(bytes);
    run();
    return m_progress;
}

HttpResponseParser::Progress HttpResponseParser::finishAtClose() {
    if (m_progress != Progress::needMore) return m_progress;
    if (m_stage == Stage::bodyUntilClose)
        m_progress = Progress::complete;
    else
        fail();
    return m_progress;
}

QByteArray HttpResponseParser::header(QByteArrayView name) const {
    QByteArray joined;
    bool first = true;
    for (const auto &[fieldName, value] : m_fields) {
        if (fieldName.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (!first) joined += ", ";
        joined += value;
        first = false;
    }
    return joined;
}

void HttpResponseParser::run() {
    QByteArrayView line;
    while (m_progress == Progress::needMore) {
        switch (m_stage) {
        case Stage::statusLine:
            if (!takeLine(line)) return;
            if (!readStatusLine(line)) return fail();
            m_fields.clear();
            m_stage = Stage::fields;
            break;
        case Stage::fields:
            if (!takeLine(line)) return;
            if (!line.isEmpty()) {
                if (!readField(line, true)) return fail();
            } else if (m_statusCode < 200) {
                // We never ask to switch protocols; any other interim answer precedes the real one.
                if (m_statusCode == 101) return fail();
                m_stage = Stage::statusLine;
            } else if (!startBody()) {
                return fail();
            }
            break;
        case Stage::bodyByLength:
        case Stage::chunkData:
            takeBodyBytes();
            if (m_remaining > 0) return;
            m_stage = m_stage == Stage::bodyByLength ? Stage::done : Stage::chunkEnd;
            break;
        case Stage::bodyUntilClose:
            if (m_body.size() + (m_buffer.size() - m_read) > m_limits.maxBodyBytes) return fail();
            m_remaining = m_buffer.size() - m_read;
            takeBodyBytes();
            return;
        case Stage::chunkSize:
            if (!takeLine(line)) return;
            if (!readChunkSize(line)) return fail();
            m_stage = m_remaining > 0 ? Stage::chunkData : Stage::trailers;
            break;
        case Stage::chunkEnd:
            if (!takeLine(line)) return;
            if (!line.isEmpty()) return fail();
            m_stage = Stage::chunkSize;
            break;
        case Stage::trailers:
            if (!takeLine(line)) return;
            if (line.isEmpty())
                m_stage = Stage::done;
            else if (!readField(line, false))
                return fail();
            break;
        case Stage::done: m_progress = Progress::complete; return;
        }
    }
}

// One line without its end (LF, or CR LF); false when it has not arrived yet or is over a limit.
bool HttpResponseParser::takeLine(QByteArrayView &line) {
    const bool isHead =
        m_stage == Stage::statusLine || m_stage == Stage::fields || m_stage == Stage::trailers;
    const qsizetype budget = isHead ? m_limits.maxHeaderBytes - m_headerBytes : m_limits.maxHeaderBytes;
    const qsizetype end = m_buffer.indexOf('\n', std::max(m_read, m_scanned));
    if (end < 0) {
        m_scanned = m_buffer.size();
        const QByteArrayView partial = QByteArrayView(m_buffer).sliced(m_read);
        // Whatever does not begin like an HTTP/1 answer will not become one.
        if ((m_stage == Stage::statusLine &&
             !kVersionPrefix.startsWith(partial.first(std::min(partial.size(), kVersionPrefix.size())))) ||
            partial.size() > budget)
            fail();
        return false;
    }
    const qsizetype consumed = end + 1 - m_read;
    if (consumed > budget) {
        fail();
        return false;
    }
    if (isHead) m_headerBytes += consumed;
    line = QByteArrayView(m_buffer).sliced(m_read, end - m_read);
    if (line.endsWith('\r')) line.chop(1);
    m_read = end + 1;
    m_scanned = m_read;
    return true;
}

// "HTTP/1.x", a space, three digits, and an optional space and reason.
bool HttpResponseParser::readStatusLine(QByteArrayView line) {
    if (hasControlCharacters(line) || line.size() < 12 || !line.startsWith(kVersionPrefix)) return false;
    if (line[5] != '1' || line[6] != '.' || !isDigit(line[7]) || line[8] != ' ') return false;
    if (!isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11])) return false;
    if (line.size() > 12 && line[12] != ' ') return false;
    m_statusCode = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    return m_statusCode >= 100;
}

bool HttpResponseParser::readField(QByteArrayView line, bool keep) {
    // An obsolete folded line continues the field before it; we refuse the ambiguity outright.
    if (isBlank(line.front())) return false;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return false;
    const QByteArrayView name = line.first(colon);
    if (!std::all_of(name.begin(), name.end(), isTokenCharacter)) return false;
    const QByteArrayView value = trimmedBlanks(line.sliced(colon + 1));
    if (hasControlCharacters(value)) return false;
    if (keep) m_fields.append({name.toByteArray().toLower(), value.toByteArray()});
    return true;
}

bool HttpResponseParser::startBody() {
    if (m_statusCode == 204 || m_statusCode == 304) {
        m_stage = Stage::done;
        return true;
    }
    bool transferCoded = false, lengthGiven = false;
    std::optional<qsizetype> length;
    for (const auto &[name, value] : m_fields) {
        if (name != "transfer-encoding") continue;
        // We ask for no coding; chunked is the one every HTTP/1.1 server may still use.
        if (transferCoded || trimmedBlanks(value).compare("chunked", Qt::CaseInsensitive) != 0) return false;
        transferCoded = true;
    }
    // With a transfer coding the length means nothing: the coding frames the body.
    for (const auto &[name, value] : m_fields) {
        if (transferCoded || name != "content-length") continue;
        // Repeated lengths must all agree, or the body's end is anyone's guess.
        for (const QByteArray &part : value.split(',')) {
            const auto parsed = readLength(trimmedBlanks(part), m_limits.maxBodyBytes);
            if (!parsed || (lengthGiven && parsed != length)) return false;
            length = parsed;
            lengthGiven = true;
        }
    }
    if (transferCoded) {
        m_stage = Stage::chunkSize;
    } else if (lengthGiven) {
        m_remaining = *length;
        // Grown piece by piece, the body would be copied at each doubling and held twice at the
        // last; its length is already within the limit.
        m_body.reserve(m_remaining);
        m_stage = m_remaining > 0 ? Stage::bodyByLength : Stage::done;
    } else {
        m_stage = Stage::bodyUntilClose;
    }
    return true;
}

// Hexadecimal size, then optional extensions after ";" that we do not use.
bool HttpResponseParser::readChunkSize(QByteArrayView line) {
    qsizetype size = 0, digits = 0;
    for (; digits < line.size() && hexValue(line[digits]) >= 0; ++digits) {
        size = size * 16 + hexValue(line[digits]);
        if (size > m_limits.maxBodyBytes - m_body.size()) return false;
    }
    if (digits == 0) return false;
    const QByteArrayView rest = trimmedBlanks(line.sliced(digits));
    if (!rest.isEmpty() && rest.front() != ';') return false;
    if (hasControlCharacters(rest)) return false;
    m_remaining = size;
    return true;
}

void HttpResponseParser::takeBodyBytes() {
    const qsizetype count = std::min(m_remaining, m_buffer.size() - m_read);
    m_body.append(m_buffer.constData() + m_read, count);
    m_read += count;
    m_remaining -= count;
    m_scanned = std::max(m_scanned, m_read);
}

} // namespace nubrela
