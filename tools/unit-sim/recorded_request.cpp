/*
 * Maps request kinds to their text names and back, and looks up headers and parameters of a
 * recorded request. The lookups walk a list in order, so the first match wins. A missing header or
 * parameter gives an empty string, just like an empty one.
 */
#include "unit_simulator.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace nubrela::sim {
namespace {

// clang-format off
constexpr std::array<std::pair<RequestKind, std::string_view>, 7> kindNames{{
    {RequestKind::base, "base"},
    {RequestKind::status, "status"},
    {RequestKind::alerts, "alerts"},
    {RequestKind::consoleLogin, "consoleLogin"},
    {RequestKind::consoleLogout, "consoleLogout"},
    {RequestKind::consolePage, "consolePage"},
    {RequestKind::other, "other"},
}};
// clang-format on

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // This form of std::equal also compares the lengths. The casts are needed because tolower is
    // undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::string_view toString(RequestKind kind) {
    for (const auto &[k, name] : kindNames) {
        if (k == kind) return name;
    }
    return "other";
}

// Case matters here. "all" is not a kind and gives nothing, so the control endpoint tests for it
// separately.
std::optional<RequestKind> requestKindFromString(std::string_view name) {
    for (const auto &[kind, text] : kindNames) {
        if (text == name) return kind;
    }
    return std::nullopt;
}

std::string RecordedRequest::header(const std::string &nameCaseInsensitive) const {
    for (const auto &[name, value] : headers) {
        if (equalsIgnoringCase(name, nameCaseInsensitive)) return value;
    }
    return {};
}

// Reads the ordered list, so for a repeated name the value the client wrote first is returned.
std::string RecordedRequest::param(const std::string &name) const {
    for (const auto &[key, value] : paramList) {
        if (key == name) return value;
    }
    return {};
}

} // namespace nubrela::sim
