#include "app/models/bounded_json_reader.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nubrela {

namespace {

using Members = Json::object_t;
using Elements = Json::array_t;

// Small objects are scanned; past this many members an object gets its hash index.
constexpr std::size_t kScannedMembers = 16;

// One object or array still open, innermost last.
struct OpenValue {
    Json *value;
    std::unordered_map<std::string, std::size_t> memberIndex; // name to place, once built
};

// Builds the value from nlohmann's SAX events; every event that would pass a limit stops the read.
class BoundedBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit BoundedBuilder(const JsonLimits &limits)
        : m_limits(limits) {}

    Json take() { return std::move(m_root); }

    bool null() { return place(nullptr) != nullptr; }
    bool boolean(bool value) { return place(value) != nullptr; }
    bool number_integer(number_integer_t value) { return place(value) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return place(value) != nullptr; }
    bool number_float(number_float_t value, const string_t &) { return place(value) != nullptr; }
    bool string(string_t &value) { return place(std::move(value)) != nullptr; }
    bool binary(binary_t &) { return false; } // JSON text has no binary values

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &name) {
        Members &members = m_open.back().value->get_ref<Members &>();
        if (const auto at = findMember(name)) {
            m_member = &(members.begin() + std::ptrdiff_t(*at))->second;
            return true;
        }
        if (members.size() >= m_limits.maxMembers) return false;
        auto &index = m_open.back().memberIndex;
        if (!index.empty()) index.emplace(name, members.size());
        // Appended without ordered_map's own look-up, which scans every member.
        members.Members::Container::emplace_back(std::move(name), nullptr);
        m_member = &members.back().second;
        return true;
    }

    template <class Exception> bool parse_error(std::size_t, const std::string &, const Exception &) {
        return false;
    }

private:
    template <class Value> Json *place(Value &&value) {
        if (m_open.empty()) {
            m_root = Json(std::forward<Value>(value));
            return &m_root;
        }
        Json &parent = *m_open.back().value;
        if (parent.is_array()) {
            Elements &elements = parent.get_ref<Elements &>();
            if (elements.size() >= m_limits.maxElements) return nullptr;
            return &elements.emplace_back(std::forward<Value>(value));
        }
        // An object: the member named by the last key, a repeated one overwritten in its place.
        *m_member = Json(std::forward<Value>(value));
        return m_member;
    }

    bool open(Json::value_t type) {
        if (m_open.size() >= std::size_t(m_limits.maxDepth)) return false;
        Json *value = place(type);
        if (!value) return false;
        m_open.push_back(OpenValue{value, {}});
        return true;
    }

    bool close() {
        m_open.pop_back();
        return true;
    }

    std::optional<std::size_t> findMember(const std::string &name) {
        OpenValue &object = m_open.back();
        const Members &members = object.value->get_ref<const Members &>();
        if (object.memberIndex.empty()) {
            for (std::size_t i = 0; i < members.size(); ++i)
                if ((members.begin() + std::ptrdiff_t(i))->first == name) return i;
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

    const JsonLimits &m_limits;
    Json m_root;
    std::vector<OpenValue> m_open;
    Json *m_member = nullptr; // where the value after a key goes
};

} // namespace

std::optional<Json> readBoundedJson(QByteArrayView utf8, const JsonLimits &limits) {
    if (utf8.size() > limits.maxBytes) return std::nullopt;
    BoundedBuilder builder(limits);
    const bool whole = Json::sax_parse(utf8.begin(), utf8.end(), &builder, Json::input_format_t::json,
                                       /*strict=*/true, /*ignore_comments=*/false);
    if (!whole) return std::nullopt;
    return builder.take();
}

} // namespace nubrela
