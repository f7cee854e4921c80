/*
 * Grows a JSON tree in place from a stream of names, values, opens and closes. A stack of pointers
 * marks the containers still open, and its top decides where the next value lands: at the end of
 * an array, or in the slot that the last key prepared. Inside an object, each value therefore
 * needs a key call before it. The stacked pointers stay valid because only the innermost container
 * grows.
 */
#include "app/models/json_tree_builder.h"

#include <utility>

namespace nubrela {

namespace {

using Members = Json::object_t;
using Elements = Json::array_t;

// Small objects are scanned; past this many members an object gets its hash index.
constexpr std::size_t kScannedMembers = 16;

} // namespace

bool JsonTreeBuilder::open(Json::value_t type, std::size_t maxElements) {
    Json *value = placed(Json(type), maxElements);
    if (!value) return false;
    m_open.push_back(OpenValue{value, {}});
    return true;
}

bool JsonTreeBuilder::key(std::string &&name, std::size_t maxMembers) {
    Members &members = m_open.back().value->get_ref<Members &>();
    if (const auto at = findMember(name)) {
        m_member = &(members.begin() + std::ptrdiff_t(*at))->second;
        return true;
    }
    if (members.size() >= maxMembers) return false;
    auto &index = m_open.back().memberIndex;
    // Done before the append, while size() is still the new member's position and name has not
    // been moved from. An empty index means lookups still scan.
    if (!index.empty()) index.emplace(name, members.size());
    // Appended without ordered_map's own look-up, which scans every member.
    members.Members::Container::emplace_back(std::move(name), nullptr);
    m_member = &members.back().second;
    return true;
}

Json *JsonTreeBuilder::placed(Json &&value, std::size_t maxElements) {
    if (m_open.empty()) {
        m_root = std::move(value);
        return &m_root;
    }
    Json &parent = *m_open.back().value;
    if (parent.is_array()) {
        Elements &elements = parent.get_ref<Elements &>();
        if (elements.size() >= maxElements) return nullptr;
        return &elements.emplace_back(std::move(value));
    }
    // An object: the member named by the last key, a repeated one overwritten in its place.
    *m_member = std::move(value);
    return m_member;
}

std::optional<std::size_t> JsonTreeBuilder::findMember(const std::string &name) {
    OpenValue &object = m_open.back();
    const Members &members = object.value->get_ref<const Members &>();
    if (object.memberIndex.empty()) {
        for (std::size_t i = 0; i < members.size(); ++i)
            if ((members.begin() + std::ptrdiff_t(i))->first == name) return i;
        // With 16 members present, a lookup that misses builds the index, and key() then adds the
        // 17th name at position 16.
        if (members.size() < kScannedMembers) return std::nullopt;
        object.memberIndex.reserve(members.size() * 2);
        for (std::size_t i = 0; i < members.size(); ++i)
            object.memberIndex.emplace((members.begin() + std::ptrdiff_t(i))->first, i);
        return std::nullopt;
    }
    const auto found = object.memberIndex.find(name);
    if (found == object.memberIndex.end()) return std::nullopt;
    return found->second;
}

} // namespace nubrela
