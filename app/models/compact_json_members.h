#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace nubrela {

// Reading the members of an object out of the compact JSON text this program writes itself (no
// whitespace, every name once), without building the value: what a kept alert is asked for most.

// One member as it stands in the text: its name and its value with their quotes and escapes.
struct RawJsonMember {
    std::string_view name;
    std::string_view value;
};

// Calls visit(RawJsonMember) for each member in order while it returns true. Text that is not an
// object has no members.
template <typename Visit> void forEachRawMember(std::string_view object, Visit visit);

// Whether a raw member name (quoted, as in the text) is this name.
bool rawNameIs(std::string_view rawName, std::string_view name);

// The member's value as it stands in the text; nullopt when the object has no such member.
std::optional<std::string_view> rawMemberValue(std::string_view object, std::string_view name);

// A raw value compared "as text": a string as it stands, any other value by its compact JSON
// text (the number 1 reads as "1"); null is nullopt.
std::optional<QString> rawValueTextForm(std::string_view rawValue);

namespace compact_json_detail {
// Where the string or the value that starts at `at` ends (one past it).
std::size_t stringEnd(std::string_view text, std::size_t at);
std::size_t valueEnd(std::string_view text, std::size_t at);
} // namespace compact_json_detail

template <typename Visit> void forEachRawMember(std::string_view object, Visit visit) {
    using namespace compact_json_detail;
    if (object.size() < 2 || object.front() != '{') return;
    std::size_t at = 1;
    while (at < object.size() && object[at] == '"') {
        const std::size_t nameEnd = stringEnd(object, at);
        if (nameEnd >= object.size() || object[nameEnd] != ':') return;
        const std::size_t valueStart = nameEnd + 1;
        const std::size_t end = valueEnd(object, valueStart);
        if (!visit(
                RawJsonMember{object.substr(at, nameEnd - at), object.substr(valueStart, end - valueStart)}))
            return;
        if (end >= object.size() || object[end] != ',') return;
        at = end + 1;
    }
}

} // namespace nubrela
