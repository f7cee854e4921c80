#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace nubrela {

// The JSON value type of the whole application: members keep the order they arrived or were
// written in, which the stored alert entries and the record's member order rely on.
using Json = nlohmann::ordered_json;

struct AlertTextChunk;

// One alert as the unit sent it, members in their order, kept as its compact JSON text: alerts
// are kept for as long as they are unread, by the thousand, and a tree of JSON values costs many
// times its text. The text usually lies in a buffer shared with the other alerts of the same
// answer or list (AlertListBuilder); a copy shares it too, on any thread, and decodes nothing.
// Members are read out of the text when they are asked for.
class AlertObject {
public:
    AlertObject() = default; // the empty object
    // NOLINTNEXTLINE(google-explicit-constructor): an alert is written as the JSON it is.
    AlertObject(const Json &value);
    // Text exactly as Json::dump writes it compact, as this program stores and sends alerts.
    static AlertObject fromCompactText(std::string_view text);

    AlertObject(const AlertObject &other) noexcept;
    AlertObject(AlertObject &&other) noexcept
        : m_chunk(std::exchange(other.m_chunk, nullptr))
        , m_offset(std::exchange(other.m_offset, 0))
        , m_length(std::exchange(other.m_length, 0)) {}
    AlertObject &operator=(AlertObject other) noexcept {
        swap(other);
        return *this;
    }
    ~AlertObject();
    void swap(AlertObject &other) noexcept {
        std::swap(m_chunk, other.m_chunk);
        std::swap(m_offset, other.m_offset);
        std::swap(m_length, other.m_length);
    }

    // The member compared "as text", as memberTextForm reads it: a string as it stands, another
    // value by its compact JSON; nullopt when missing or null.
    std::optional<QString> memberText(std::string_view name) const;
    bool hasMember(std::string_view name) const;

    // The compact JSON text in UTF-8, lent for as long as this alert lives.
    std::string_view compactText() const;
    QString compactJson() const;
    Json toJson() const;

    friend bool operator==(const AlertObject &a, const AlertObject &b) {
        return a.compactText() == b.compactText();
    }

private:
    friend class AlertListBuilder;
    AlertObject(AlertTextChunk *chunk, quint32 offset, quint32 length) noexcept; // takes a reference

    AlertTextChunk *m_chunk = nullptr; // none: the empty object
    quint32 m_offset = 0;
    quint32 m_length = 0;
};

using AlertList = std::vector<AlertObject>;

// The result of one alert fetch; the empty result is count 0 with no alerts.
struct AlertPollResult {
    qint64 count = 0;
    AlertList alerts;

    static AlertPollResult empty() { return {}; }
};

} // namespace nubrela
