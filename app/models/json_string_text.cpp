/*
 * Finds, checks and decodes the raw bytes between the quotes of a JSON string. A caller first gets
 * the closing quote's offset, then checks the slice before it, and only then decodes it, because
 * decoding reads past each backslash without a bounds check. Checking and decoding share the same
 * escape helpers, so both step over an escape by the same number of bytes. Nothing here keeps
 * state between calls.
 */
#include "app/models/json_string_text.h"

#include <optional>

namespace nubrela {

namespace {

bool inRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hexadecimal digits after "\u" at raw[at]; nullopt when they are not.
std::optional<char32_t> codeUnitAt(std::string_view raw, std::size_t at) {
    // Fewer than four characters left is a refusal, so the loop below never reads past the end.
    if (at + 4 > raw.size()) return std::nullopt;
    char32_t unit = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = hexValue(raw[i]);
        if (digit < 0) return std::nullopt;
        unit = unit * 16 + char32_t(digit);
    }
    return unit;
}

// The code point of the escape "\u...." (one or a surrogate pair) at raw[at], where raw[at] is
// the 'u'; its length past the backslash in length. nullopt when it is not a whole one.
std::optional<char32_t> escapedCodePoint(std::string_view raw, std::size_t at, std::size_t &length) {
    const auto first = codeUnitAt(raw, at + 1);
    if (!first) return std::nullopt;
    // Counts the 'u' and its four digits. It is set before the surrogate checks, so it also holds
    // when a lone surrogate is refused below.
    length = 5;
    // A low surrogate can't come first; it only counts as the second half of a pair.
    if (*first >= 0xDC00 && *first <= 0xDFFF) return std::nullopt;
    if (*first < 0xD800 || *first > 0xDBFF) return first;
    if (at + 6 >= raw.size() || raw[at + 5] != '\\' || raw[at + 6] != 'u') return std::nullopt;
    const auto second = codeUnitAt(raw, at + 7);
    if (!second || *second < 0xDC00 || *second > 0xDFFF) return std::nullopt;
    length = 11;
    return 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00);
}

// The length of the UTF-8 sequence at raw[at], or 0 when it is not one of the shortest form.
std::size_t utf8SequenceLength(std::string_view raw, std::size_t at) {
    // Reads past the end give 0, which is no continuation byte, so a sequence cut short is refused
    // without a separate length check.
    const auto byte = [&](std::size_t i) { return at + i < raw.size() ? (unsigned char)raw[at + i] : 0; };
    const unsigned char lead = byte(0);
    const auto continuation = [](unsigned char c) { return inRange(c, 0x80, 0xBF); };
    // Leads 0xC0 and 0xC1 are left out because they could only spell values below 0x80, which fit
    // in one byte.
    if (inRange(lead, 0xC2, 0xDF)) return continuation(byte(1)) ? 2 : 0;
    if (inRange(lead, 0xE0, 0xEF)) {
        // After 0xE0 a second byte below 0xA0 would encode a value under 0x800, which has a
        // shorter form.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        // After 0xED a second byte above 0x9F would encode a surrogate, U+D800 to U+DFFF.
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return inRange(byte(1), low, high) && continuation(byte(2)) ? 3 : 0;
    }
    if (inRange(lead, 0xF0, 0xF4)) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        // After 0xF4 a second byte above 0x8F would go past U+10FFFF.
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return inRange(byte(1), low, high) && continuation(byte(2)) && continuation(byte(3)) ? 4 : 0;
    }
    return 0;
}

// Puts the top bits in the lead byte and six in each byte after it: 0xE9 becomes 0xC3 0xA9.
void appendUtf8(std::string &text, char32_t code) {
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xC0 | (code >> 6));
        text += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += char(0xE0 | (code >> 12));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    } else {
        text += char(0xF0 | (code >> 18));
        text += char(0x80 | ((code >> 12) & 0x3F));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
}

std::optional<char> simpleEscape(char c) {
    switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return std::nullopt;
    }
}

} // namespace

std::size_t jsonStringContentEnd(std::string_view text, std::size_t start) {
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == '"') return i;
        // In a\"b" the backslash at 1 skips the quote at 2, so the end is 4.
        if (text[i] == '\\') ++i; // the escaped character is never the end
    }
    return std::string_view::npos;
}

bool isValidJsonStringContent(std::string_view raw) {
    for (std::size_t i = 0; i < raw.size();) {
        const auto c = (unsigned char)raw[i];
        if (c == '\\') {
            if (i + 1 >= raw.size()) return false;
            if (raw[i + 1] == 'u') {
                std::size_t length = 0;
                if (!escapedCodePoint(raw, i + 1, length)) return false;
                // The backslash plus the escape: 6 bytes for a single unit, 12 for a surrogate
                // pair.
                i += 1 + length;
            } else {
                if (!simpleEscape(raw[i + 1])) return false;
                i += 2;
            }
        } else if (c == '"' || c < 0x20) {
            return false;
        } else if (c < 0x80) {
            ++i;
        } else {
            const std::size_t length = utf8SequenceLength(raw, i);
            if (length == 0) return false;
            i += length;
        }
    }
    return true;
}

std::string decodeJsonStringContent(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] != '\\') {
            text += raw[i++];
        } else if (raw[i + 1] == 'u') {
            std::size_t length = 0;
            appendUtf8(text, escapedCodePoint(raw, i + 1, length).value_or(0xFFFD));
            i += 1 + length;
        } else {
            text += simpleEscape(raw[i + 1]).value_or('?');
            i += 2;
        }
    }
    return text;
}

} // namespace nubrela
