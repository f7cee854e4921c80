#include "app/models/alert_list_builder.h"

#include "app/models/alert_text_chunk.h"

#include <QList>

#include <cstring>
#include <iterator>

namespace nubrela {

AlertListBuilder::~AlertListBuilder() {
    AlertTextChunk::release(m_chunk);
}

void AlertListBuilder::append(const Json &value) {
    appendCompactText(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void AlertListBuilder::appendCompactText(std::string_view text) {
    if (text.size() > kChunkBytes / 2) {
        // A long alert gets a block of its own size: no block is left mostly empty for it.
        finishChunk();
        m_alerts.push_back(AlertObject::fromCompactText(text));
        m_firstInChunk = m_alerts.size();
        return;
    }
    if (m_chunk && m_used + text.size() > m_chunk->capacity) finishChunk();
    if (!m_chunk) {
        m_chunk = AlertTextChunk::make(kChunkBytes);
        m_used = 0;
        m_firstInChunk = m_alerts.size();
    }
    std::memcpy(m_chunk->bytes() + m_used, text.data(), text.size());
    AlertTextChunk::retain(m_chunk);
    m_alerts.push_back(AlertObject(m_chunk, quint32(m_used), quint32(text.size())));
    m_used += text.size();
}

// The block is done: when it is mostly empty (the last of a list, a short list) its texts move to
// one of their own size, so that a single alert does not hold a whole block.
void AlertListBuilder::finishChunk() {
    if (!m_chunk) return;
    if (m_used < m_chunk->capacity / 2) {
        AlertTextChunk *fitted = AlertTextChunk::make(m_used);
        std::memcpy(fitted->bytes(), m_chunk->bytes(), m_used);
        for (std::size_t i = m_firstInChunk; i < m_alerts.size(); ++i) {
            AlertObject &alert = m_alerts[i];
            AlertTextChunk::retain(fitted);
            alert = AlertObject(fitted, alert.m_offset, alert.m_length);
        }
        AlertTextChunk::release(fitted);
    }
    AlertTextChunk::release(m_chunk);
    m_chunk = nullptr;
    m_used = 0;
    m_firstInChunk = m_alerts.size();
}

AlertList AlertListBuilder::take() {
    finishChunk();
    AlertList alerts = std::move(m_alerts);
    m_alerts = {};
    m_firstInChunk = 0;
    return alerts;
}

QList<AlertObject> AlertListBuilder::takeList() {
    AlertList alerts = take();
    return QList<AlertObject>(std::make_move_iterator(alerts.begin()), std::make_move_iterator(alerts.end()));
}

void AlertListBuilder::clear() {
    AlertTextChunk::release(m_chunk);
    m_chunk = nullptr;
    m_used = 0;
    AlertList().swap(m_alerts);
    m_firstInChunk = 0;
}

} // namespace nubrela
