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
    : limits_(limits) {}

HttpResponseParser::Progress HttpResponseParser::feed(QByteArrayView bytes) {
    if (progress_ != Progress::needMore) return progress_;
    if (read_ > 0) {
        buffer_.remove(0, read_);
        scanned_ -= read_;
        read_ = 0;
    }
    buffer_.append(bytes);
    run();
    return progress_;
}

HttpResponseParser::Progress HttpResponseParser::finishAtClose() {
    if (progress_ != Progress::needMore) return progress_;
    if (stage_ == Stage::bodyUntilClose)
        progress_ = Progress::complete;
    else
        fail();
    return progress_;
}

QByteArray HttpResponseParser::header(QByteArrayView name) const {
    QByteArray joined;
    bool first = true;
    for (const auto &[fieldName, value] : fields_) {
        if (fieldName.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (!first) joined += ", ";
        joined += value;
        first = false;
    }
    return joined;
}

void HttpResponseParser::run() {
    QByteArrayView line;
    while (progress_ == Progress::needMore) {
        switch (stage_) {
        case Stage::statusLine:
            if (!takeLine(line)) return;
            if (!readStatusLine(line)) return fail();
            fields_.clear();
            stage_ = Stage::fields;
            break;
        case Stage::fields:
            if (!takeLine(line)) return;
            if (!line.isEmpty()) {
                if (!readField(line, true)) return fail();
            } else if (statusCode_ < 200) {
                // We never ask to switch protocols; any other interim answer precedes the real one.
                if (statusCode_ == 101) return fail();
                stage_ = Stage::statusLine;
            } else if (!startBody()) {
                return fail();
            }
            break;
        case Stage::bodyByLength:
        case Stage::chunkData:
            takeBodyBytes();
            if (remaining_ > 0) return;
            stage_ = stage_ == Stage::bodyByLength ? Stage::done : Stage::chunkEnd;
            break;
        case Stage::bodyUntilClose:
            if (body_.size() + (buffer_.size() - read_) > limits_.maxBodyBytes) return fail();
            remaining_ = buffer_.size() - read_;
            takeBodyBytes();
            return;
        case Stage::chunkSize:
            if (!takeLine(line)) return;
            if (!readChunkSize(line)) return fail();
            stage_ = remaining_ > 0 ? Stage::chunkData : Stage::trailers;
            break;
        case Stage::chunkEnd:
            if (!takeLine(line)) return;
            if (!line.isEmpty()) return fail();
            stage_ = Stage::chunkSize;
            break;
        case Stage::trailers:
            if (!takeLine(line)) return;
            if (line.isEmpty())
                stage_ = Stage::done;
            else if (!readField(line, false))
                return fail();
            break;
        case Stage::done: progress_ = Progress::complete; return;
        }
    }
}

// One line without its end (LF, or CR LF); false when it has not arrived yet or is over a limit.
bool HttpResponseParser::takeLine(QByteArrayView &line) {
    const bool isHead = stage_ == Stage::statusLine || stage_ == Stage::fields || stage_ == Stage::trailers;
    const qsizetype budget = isHead ? limits_.maxHeaderBytes - headerBytes_ : limits_.maxHeaderBytes;
    const qsizetype end = buffer_.indexOf('\n', std::max(read_, scanned_));
    if (end < 0) {
        scanned_ = buffer_.size();
        const QByteArrayView partial = QByteArrayView(buffer_).sliced(read_);
        // Whatever does not begin like an HTTP/1 answer will not become one.
        if (stage_ == Stage::statusLine &&
            !kVersionPrefix.startsWith(partial.first(std::min(partial.size(), kVersionPrefix.size()))))
            fail();
        else if (partial.size() > budget)
            fail();
        return false;
    }
    const qsizetype consumed = end + 1 - read_;
    if (consumed > budget) {
        fail();
        return false;
    }
    if (isHead) headerBytes_ += consumed;
    line = QByteArrayView(buffer_).sliced(read_, end - read_);
    if (line.endsWith('\r')) line.chop(1);
    read_ = end + 1;
    scanned_ = read_;
    return true;
}

// "HTTP/1.x", a space, three digits, and an optional space and reason.
bool HttpResponseParser::readStatusLine(QByteArrayView line) {
    if (hasControlCharacters(line) || line.size() < 12 || !line.startsWith(kVersionPrefix)) return false;
    if (line[5] != '1' || line[6] != '.' || !isDigit(line[7]) || line[8] != ' ') return false;
    if (!isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11])) return false;
    if (line.size() > 12 && line[12] != ' ') return false;
    statusCode_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    return statusCode_ >= 100;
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
    if (keep) fields_.append({name.toByteArray().toLower(), value.toByteArray()});
    return true;
}

bool HttpResponseParser::startBody() {
    if (statusCode_ == 204 || statusCode_ == 304) {
        stage_ = Stage::done;
        return true;
    }
    bool transferCoded = false, lengthGiven = false;
    std::optional<qsizetype> length;
    for (const auto &[name, value] : fields_) {
        if (name != "transfer-encoding") continue;
        // We ask for no coding; chunked is the one every HTTP/1.1 server may still use.
        if (transferCoded || trimmedBlanks(value).compare("chunked", Qt::CaseInsensitive) != 0) return false;
        transferCoded = true;
    }
    // With a transfer coding the length means nothing: the coding frames the body.
    for (const auto &[name, value] : fields_) {
        if (transferCoded || name != "content-length") continue;
        // Repeated lengths must all agree, or the body's end is anyone's guess.
        for (const QByteArray &part : value.split(',')) {
            const auto parsed = readLength(trimmedBlanks(part), limits_.maxBodyBytes);
            if (!parsed || (lengthGiven && parsed != length)) return false;
            length = parsed;
            lengthGiven = true;
        }
    }
    if (transferCoded) {
        stage_ = Stage::chunkSize;
    } else if (lengthGiven) {
        remaining_ = *length;
        stage_ = remaining_ > 0 ? Stage::bodyByLength : Stage::done;
    } else {
        stage_ = Stage::bodyUntilClose;
    }
    return true;
}

// Hexadecimal size, then optional extensions after ";" that we do not use.
bool HttpResponseParser::readChunkSize(QByteArrayView line) {
    qsizetype size = 0, digits = 0;
    for (; digits < line.size() && hexValue(line[digits]) >= 0; ++digits) {
        size = size * 16 + hexValue(line[digits]);
        if (size > limits_.maxBodyBytes - body_.size()) return false;
    }
    if (digits == 0) return false;
    const QByteArrayView rest = trimmedBlanks(line.sliced(digits));
    if (!rest.isEmpty() && rest.front() != ';') return false;
    if (hasControlCharacters(rest)) return false;
    remaining_ = size;
    return true;
}

void HttpResponseParser::takeBodyBytes() {
    const qsizetype count = std::min(remaining_, buffer_.size() - read_);
    body_.append(buffer_.constData() + read_, count);
    read_ += count;
    remaining_ -= count;
    scanned_ = std::max(scanned_, read_);
}

} // namespace nubrela
