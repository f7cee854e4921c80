#include "app/models/json_event_reader.h"

#include "app/models/json_string_text.h"

#include <iterator>
#include <optional>
#include <unordered_set>
#include <vector>

namespace nubrela {

std::string JsonString::value() const {
    return m_decoded ? *m_decoded : decodeJsonStringContent(m_raw);
}

bool JsonString::equals(std::string_view text) const {
    if (m_decoded) return *m_decoded == text;
    // An escape takes at most six raw bytes for each byte of its value.
    if (m_raw.size() > 6 * text.size()) return false;
    return decodeJsonStringContent(m_raw) == text;
}

namespace {

// The text as the parser reads it, except that a long string reaches the parser as "" and is kept
// aside (or, when it is not a valid string, as a string the parser refuses at once).
class LongStringInput {
public:
    LongStringInput(std::string_view text, std::size_t longStringBytes)
        : m_text(text)
        , m_longStringBytes(longStringBytes) {}

    bool atEnd() const { return !m_hasCurrent && m_standIn.empty() && m_pos >= m_text.size(); }
    char current() {
        if (!m_hasCurrent) {
            m_current = produce();
            m_hasCurrent = true;
        }
        return m_current;
    }
    void advance() {
        current();
        m_hasCurrent = false;
    }
    // The string the parser read last, when it was kept aside.
    const std::optional<std::string_view> &lastSetAside() const { return m_setAside; }

private:
    char produce() {
        if (!m_standIn.empty()) {
            const char c = m_standIn.front();
            m_standIn.remove_prefix(1);
            return c;
        }
        const char c = m_text[m_pos++];
        if (m_pos <= m_passedUntil || c != '"') return c;
        // An opening quote: the parser is outside every string here.
        m_setAside.reset();
        const std::size_t end = jsonStringContentEnd(m_text, m_pos);
        if (end == std::string_view::npos) {
            m_passedUntil = m_text.size(); // cut short: the parser finds that out itself
        } else if (end - m_pos <= m_longStringBytes) {
            m_passedUntil = end + 1;
        } else {
            const std::string_view raw = m_text.substr(m_pos, end - m_pos);
            m_pos = end + 1;
            m_passedUntil = m_pos;
            if (isValidJsonStringContent(raw)) {
                m_setAside = raw;
                m_standIn = "\"";
            } else {
                m_standIn = "\x01\""; // a control character: refused as the string was
            }
        }
        return c;
    }

    std::string_view m_text;
    std::size_t m_longStringBytes;
    std::size_t m_pos = 0;
    std::size_t m_passedUntil = 0; // the bytes before this offset go to the parser as they are
    std::string_view m_standIn;    // handed out before the text goes on
    std::optional<std::string_view> m_setAside;
    char m_current = 0;
    bool m_hasCurrent = false;
};

// The parser's view of LongStringInput; the end is any iterator without an input.
class InputIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = char;

    explicit InputIterator(LongStringInput *input = nullptr)
        : m_input(input) {}
    char operator*() const { return m_input->current(); }
    InputIterator &operator++() {
        m_input->advance();
        return *this;
    }
    friend bool operator==(const InputIterator &a, const InputIterator &b) { return a.atEnd() == b.atEnd(); }

private:
    bool atEnd() const { return !m_input || m_input->atEnd(); }
    LongStringInput *m_input;
};

// nlohmann's SAX events, checked against the limits and passed on to the sink.
class LimitedEvents {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    LimitedEvents(const JsonLimits &limits, const LongStringInput &input, JsonEventSink &sink)
        : m_limits(limits)
        , m_input(input)
        , m_sink(sink) {}

    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t &) { return scalar(Json(value)); }
    bool binary(binary_t &) { return false; } // JSON text has no binary values

    bool string(string_t &value) {
        if (!countElement()) return false;
        m_sink.string(stringOf(value));
        return true;
    }

    bool key(string_t &name) {
        const JsonString text = stringOf(name);
        std::unordered_set<std::string> &names = m_open.back().names;
        std::string decoded = text.value();
        // A repeated member is the same member: only new names count against the limit.
        if (names.find(decoded) == names.end()) {
            if (names.size() >= m_limits.maxMembers) return false;
            names.insert(std::move(decoded));
        }
        m_sink.key(text);
        return true;
    }

    bool start_object(std::size_t) {
        if (!open(false)) return false;
        m_sink.openObject();
        return true;
    }
    bool start_array(std::size_t) {
        if (!open(true)) return false;
        m_sink.openArray();
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    template <class Exception> bool parse_error(std::size_t, const std::string &, const Exception &) {
        return false;
    }

private:
    struct OpenValue {
        bool isArray;
        std::size_t elements = 0;
        std::unordered_set<std::string> names; // of an object's members so far
    };

    JsonString stringOf(const string_t &parsed) const {
        if (const auto &raw = m_input.lastSetAside()) return JsonString::setAside(*raw);
        return JsonString(parsed);
    }

    bool countElement() {
        if (m_open.empty() || !m_open.back().isArray) return true;
        if (m_open.back().elements >= m_limits.maxElements) return false;
        ++m_open.back().elements;
        return true;
    }

    bool scalar(const Json &value) {
        if (!countElement()) return false;
        m_sink.scalar(value);
        return true;
    }

    bool open(bool isArray) {
        if (m_open.size() >= std::size_t(m_limits.maxDepth)) return false;
        if (!countElement()) return false;
        m_open.push_back(OpenValue{isArray, 0, {}});
        return true;
    }

    bool close() {
        m_open.pop_back();
        m_sink.close();
        return true;
    }

    const JsonLimits &m_limits;
    const LongStringInput &m_input;
    JsonEventSink &m_sink;
    std::vector<OpenValue> m_open;
};

} // namespace

bool readJsonEvents(QByteArrayView utf8, const JsonLimits &limits, JsonEventSink &sink,
                    std::size_t longStringBytes) {
    if (utf8.size() > limits.maxBytes) return false;
    LongStringInput input(std::string_view(utf8.data(), std::size_t(utf8.size())), longStringBytes);
    LimitedEvents events(limits, input, sink);
    return Json::sax_parse(InputIterator(&input), InputIterator(), &events, Json::input_format_t::json,
                           /*strict=*/true, /*ignore_comments=*/false);
}

} // namespace nubrela
