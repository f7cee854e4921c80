/*
 * Turns UTF-8 bytes into a Json value while the text is still being parsed, so one that goes past
 * a limit is given up early. readBoundedJson checks the byte count, then lets nlohmann's sax_parse
 * drive a BoundedBuilder, whose handlers feed a JsonTreeBuilder. A handler that returns false ends
 * the parse, and the partly built tree is dropped with the builder.
 */
#include "app/models/bounded_json_reader.h"

#include "app/models/json_tree_builder.h"

#include <string>
#include <utility>

namespace nubrela {

namespace {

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

    Json take() { return m_tree.take(); }

    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(number_integer_t value) { return place(value); }
    bool number_unsigned(number_unsigned_t value) { return place(value); }
    bool number_float(number_float_t value, const string_t &) { return place(value); }
    bool string(string_t &value) { return place(std::move(value)); }
    bool binary(binary_t &) { return false; } // JSON text has no binary values

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &name) { return m_tree.key(std::move(name), m_limits.maxMembers); }

    // False makes sax_parse itself return false, so malformed text ends like a passed limit; the
    // parser's position and message are not kept.
    template <class Exception> bool parse_error(std::size_t, const std::string &, const Exception &) {
        return false;
    }

private:
    template <class Value> bool place(Value &&value) {
        return m_tree.place(Json(std::forward<Value>(value)), m_limits.maxElements);
    }

    bool open(Json::value_t type) {
        // Checked before the container is added, so an openDepth equal to maxDepth already refuses
        // the next bracket or brace.
        if (m_tree.openDepth() >= std::size_t(m_limits.maxDepth)) return false;
        return m_tree.open(type, m_limits.maxElements);
    }

    bool close() {
        m_tree.close();
        return true;
    }

    // Only a reference, so the limits must outlive the builder.
    const JsonLimits &m_limits;
    JsonTreeBuilder m_tree;
};

} // namespace

std::optional<Json> readBoundedJson(QByteArrayView utf8, const JsonLimits &limits) {
    if (utf8.size() > limits.maxBytes) return std::nullopt;
    BoundedBuilder builder(limits);
    // Strict parsing refuses anything but whitespace after the value, so "{} 1" gives nullopt and
    // not the empty object.
    const bool whole = Json::sax_parse(utf8.begin(), utf8.end(), &builder, Json::input_format_t::json,
                                       /*strict=*/true, /*ignore_comments=*/false);
    if (!whole) return std::nullopt;
    return builder.take();
}

} // namespace nubrela
