#include "app/models/compact_json_members.h"

#include <nlohmann/json.hpp>

#include <string>

namespace nubrela {
namespace compact_json_detail {

std::size_t stringEnd(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

std::size_t valueEnd(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    if (text[at] == '"') return stringEnd(text, at);
    if (text[at] != '{' && text[at] != '[') {
        // A number, a truth value or null ends where its container goes on.
        const std::size_t end = text.find_first_of(",}]", at);
        return end == std::string_view::npos ? text.size() : end;
    }
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            i = stringEnd(text, i) - 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

} // namespace compact_json_detail

namespace {

// The text of a JSON string literal, its escapes undone; the common case without any is a view.
std::optional<std::string> decodedString(std::string_view literal) {
    if (literal.size() < 2 || literal.front() != '"') return std::nullopt;
    const std::string_view inner = literal.substr(1, literal.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return std::string(inner);
    const auto parsed = nlohmann::json::parse(literal, nullptr, false);
    if (!parsed.is_string()) return std::nullopt;
    return parsed.get<std::string>();
}

} // namespace

bool rawNameIs(std::string_view rawName, std::string_view name) {
    if (rawName.size() < 2) return false;
    const std::string_view inner = rawName.substr(1, rawName.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return inner == name;
    return decodedString(rawName) == name;
}

std::optional<std::string_view> rawMemberValue(std::string_view object, std::string_view name) {
    std::optional<std::string_view> found;
    forEachRawMember(object, [&](const RawJsonMember &member) {
        if (!rawNameIs(member.name, name)) return true;
        found = member.value;
        return false;
    });
    return found;
}

std::optional<QString> rawValueTextForm(std::string_view rawValue) {
    if (rawValue.empty() || rawValue == "null") return std::nullopt;
    if (rawValue.front() != '"') return QString::fromUtf8(rawValue.data(), qsizetype(rawValue.size()));
    if (rawValue.find('\\') == std::string_view::npos)
        return QString::fromUtf8(rawValue.data() + 1, qsizetype(rawValue.size()) - 2);
    const std::optional<std::string> decoded = decodedString(rawValue);
    if (!decoded) return std::nullopt;
    return QString::fromUtf8(decoded->data(), qsizetype(decoded->size()));
}

} // namespace nubrela
