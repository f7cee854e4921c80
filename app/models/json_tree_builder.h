#pragma once

#include "app/models/alert.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nubrela {

// Builds one JSON value from its parts in the order the text gives them. The value is the one
// nlohmann's own parser gives (members in arrival order, a repeated member keeps its first place
// and its last value), built in time linear in the text: members are found through a hash index
// once an object grows, not by scanning it. A bound given to a step refuses it (false) before the
// value grows past it.
class JsonTreeBuilder {
public:
    static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

    // A value in the innermost open array or after the last name, or the whole value.
    bool place(Json value, std::size_t maxElements = kUnbounded) {
        return placed(std::move(value), maxElements);
    }
    // An object or array placed as above, open until its close().
    bool open(Json::value_t type, std::size_t maxElements = kUnbounded);
    void close() { m_open.pop_back(); }
    // The name of the next value of the innermost open object; a new name is refused past maxMembers.
    bool key(std::string &&name, std::size_t maxMembers = kUnbounded);

    std::size_t openDepth() const { return m_open.size(); }
    Json take() { return std::move(m_root); }

private:
    // One object or array still open, innermost last.
    struct OpenValue {
        Json *value;
        std::unordered_map<std::string, std::size_t> memberIndex; // name to place, once built
    };

    Json *placed(Json &&value, std::size_t maxElements);
    std::optional<std::size_t> findMember(const std::string &name);

    Json m_root;
    std::vector<OpenValue> m_open;
    Json *m_member = nullptr; // where the value after a key goes
};

} // namespace nubrela
