#pragma once

#include "app/models/alert.h"
#include "app/models/json_limits.h"

#include <QByteArrayView>

#include <cstddef>
#include <string>
#include <string_view>

namespace nubrela {

// A string of the text, lent to a sink for the length of one event: either the parser's own
// buffer, or, for a long one, the raw text between its quotes, decoded only when asked.
class JsonString {
public:
    explicit JsonString(const std::string &decoded)
        : m_decoded(&decoded) {}
    static JsonString setAside(std::string_view raw) { return JsonString(raw); }

    std::string value() const;
    bool equals(std::string_view text) const;

private:
    explicit JsonString(std::string_view raw)
        : m_raw(raw) {}

    const std::string *m_decoded = nullptr;
    std::string_view m_raw;
};

// What a reader does with a JSON text as it is read: one event per value, in the text's order.
// The events of a value that goes past a limit, and those of the rest of the text, may have come
// already when the read fails: a sink keeps nothing of a failed read.
class JsonEventSink {
public:
    virtual ~JsonEventSink() = default;
    virtual void key(const JsonString &name) = 0; // the value that follows is this member's
    virtual void string(const JsonString &text) = 0;
    virtual void scalar(const Json &value) = 0; // null, a boolean or a number
    virtual void openObject() = 0;
    virtual void openArray() = 0;
    virtual void close() = 0; // of the innermost open object or array
};

// Strings longer than this, raw, are checked by the reader and lent from the text itself instead
// of passing through the parser's buffers, which grow by doubling and hold each string twice.
inline constexpr std::size_t kLongJsonStringBytes = 1024;

// Reads one whole JSON value from UTF-8 text into sink, under the same limits and with the same
// verdict as readBoundedJson, without building the value. False when the text is not one whole
// value or goes past a limit.
bool readJsonEvents(QByteArrayView utf8, const JsonLimits &limits, JsonEventSink &sink,
                    std::size_t longStringBytes = kLongJsonStringBytes);

} // namespace nubrela
