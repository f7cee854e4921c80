/*
 * Checks an HTTP Basic Authorization header by encoding the expected user and password and
 * comparing the text, so the received credentials are not decoded.
 */
#include "basic_auth.h"

#include <cctype>

namespace nubrela::sim {

std::string base64Encode(const std::string &bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    std::size_t i = 0;
    // Adding 2 to i, rather than subtracting it from the unsigned size, keeps inputs shorter than
    // two bytes from wrapping around.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        encoded += alphabet[n >> 18 & 63];
        encoded += alphabet[n >> 12 & 63];
        encoded += alphabet[n >> 6 & 63];
        encoded += alphabet[n & 63];
    }
    // One or two bytes are left over; the missing ones count as zero bits and padding marks them.
    // M becomes TQ== and Ma becomes TWE=.
    if (const auto rest = bytes.size() - i; rest > 0) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        encoded += alphabet[n >> 18 & 63];
        encoded += alphabet[n >> 12 & 63];
        encoded += rest == 2 ? alphabet[n >> 6 & 63] : '=';
        encoded += '=';
    }
    return encoded;
}

bool basicAuthorizationMatches(const std::string &headerValue, const std::string &user,
                               const std::string &password) {
    // The scheme name is case-insensitive; the credentials are not.
    constexpr std::string_view scheme = "basic";
    // The value must be longer than the scheme name, so that the index just past the name is valid
    // below.
    if (headerValue.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(headerValue[i])) != scheme[i]) return false;
    }
    std::size_t start = scheme.size();
    if (headerValue[start] != ' ') return false;
    while (start < headerValue.size() && headerValue[start] == ' ') ++start;
    return headerValue.substr(start) == base64Encode(user + ":" + password);
}

} // namespace nubrela::sim
