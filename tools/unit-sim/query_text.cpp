/*
 * Splits a raw query string into decoded names and values. The cutting at "&" and "=" comes before
 * the decoding, so an encoded separator stays inside its name or value: "a=1%262" gives (a,
 * "1&2").
 */
#include "query_text.h"

namespace nubrela::sim {
namespace {

// Gives -1 for anything that is not a hexadecimal digit, which the decoder uses as its test.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string decodeQueryComponent(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // For "%41" this is 4 * 16 + 1 = 65, the letter A. The index then skips the two
            // digits, and the loop steps past the rest.
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> params;
    while (!query.empty()) {
        const auto end = query.find('&');
        const auto piece = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        if (piece.empty()) continue;
        // Only the first "=" divides: "a=b=c" gives (a, "b=c").
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos)
            params.emplace_back(decodeQueryComponent(piece), std::string{});
        else
            params.emplace_back(decodeQueryComponent(piece.substr(0, equals)),
                                decodeQueryComponent(piece.substr(equals + 1)));
    }
    return params;
}

} // namespace nubrela::sim
