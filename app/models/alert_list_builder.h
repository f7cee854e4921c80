#pragma once

#include "app/models/alert.h"

#include <QList>

#include <cstddef>
#include <string_view>

namespace nubrela {

struct AlertTextChunk;

// Makes many alerts at once, their texts packed into shared blocks of about kChunkBytes: an alert
// then costs its text and a few bytes, and one left unread keeps no more than its block alive.
class AlertListBuilder {
public:
    static constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

    AlertListBuilder() = default;
    AlertListBuilder(const AlertListBuilder &) = delete;
    AlertListBuilder &operator=(const AlertListBuilder &) = delete;
    ~AlertListBuilder();

    void append(const Json &value);
    // Text exactly as Json::dump writes it compact.
    void appendCompactText(std::string_view text);

    std::size_t size() const { return m_alerts.size(); }
    // The alerts appended, in order; the builder starts over empty.
    AlertList take();
    QList<AlertObject> takeList();
    void clear();

private:
    void finishChunk();

    AlertList m_alerts;
    AlertTextChunk *m_chunk = nullptr; // being filled, one holder for the builder
    std::size_t m_used = 0;
    std::size_t m_firstInChunk = 0; // the first alert that points into m_chunk
};

} // namespace nubrela
