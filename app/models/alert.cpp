/*
 * Keeps alerts as slices of compact JSON text in reference-counted buffers. An AlertObject holds a
 * chunk pointer, an offset and a length; copying adds a holder, and the last release frees the
 * buffer. Members are looked up in the text on each request, and only toJson() builds a tree.
 */
#include "app/models/alert.h"

#include "app/models/alert_text_chunk.h"
#include "app/models/compact_json_members.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace nubrela {

// Header and text share one allocation, with the bytes behind the header. The count starts at 1,
// and that reference belongs to the caller. The limit keeps sizes within the 32-bit fields.
AlertTextChunk *AlertTextChunk::make(std::size_t capacity) {
    if (capacity > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("alert text too long");
    void *memory = ::operator new(sizeof(AlertTextChunk) + capacity);
    return new (memory) AlertTextChunk{{1}, std::uint32_t(capacity)};
}

// Relaxed order is enough, as the caller already holds a reference that keeps the chunk alive.
void AlertTextChunk::retain(AlertTextChunk *chunk) noexcept {
    if (chunk) chunk->holders.fetch_add(1, std::memory_order_relaxed);
}

// fetch_sub returns the count before the decrement: 2 means another holder remains, 1 means this
// was the last. acq_rel makes the other holders' work on the chunk visible before it is destroyed.
void AlertTextChunk::release(AlertTextChunk *chunk) noexcept {
    if (!chunk || chunk->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    chunk->~AlertTextChunk();
    ::operator delete(chunk);
}

namespace {
constexpr std::string_view kEmptyObject = "{}";
}

// Invalid UTF-8 is replaced in the dump, where the default handler would throw.
AlertObject::AlertObject(const Json &value)
    : AlertObject(fromCompactText(value.dump(-1, ' ', false, Json::error_handler_t::replace))) {}

// "{}" takes no buffer, just like a default-made object. Otherwise the new chunk's first reference
// passes to the result without a retain.
AlertObject AlertObject::fromCompactText(std::string_view text) {
    if (text == kEmptyObject) return {};
    AlertTextChunk *chunk = AlertTextChunk::make(text.size());
    std::memcpy(chunk->bytes(), text.data(), text.size());
    return AlertObject(chunk, 0, quint32(text.size()));
}

AlertObject::AlertObject(AlertTextChunk *chunk, quint32 offset, quint32 length) noexcept
    : m_chunk(chunk)
    , m_offset(offset)
    , m_length(length) {}

AlertObject::AlertObject(const AlertObject &other) noexcept
    : m_chunk(other.m_chunk)
    , m_offset(other.m_offset)
    , m_length(other.m_length) {
    AlertTextChunk::retain(m_chunk);
}

AlertObject::~AlertObject() {
    AlertTextChunk::release(m_chunk);
}

std::string_view AlertObject::compactText() const {
    if (!m_chunk) return kEmptyObject;
    return {m_chunk->bytes() + m_offset, m_length};
}

QString AlertObject::compactJson() const {
    const std::string_view text = compactText();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// With exceptions off, a parse failure gives a discarded value.
Json AlertObject::toJson() const {
    // Written by Json::dump, so it parses; a value that would not is the empty object.
    Json value = Json::parse(compactText(), nullptr, false);
    return value.is_discarded() ? Json::object() : value;
}

std::optional<QString> AlertObject::memberText(std::string_view name) const {
    const std::optional<std::string_view> raw = rawMemberValue(compactText(), name);
    if (!raw) return std::nullopt;
    return rawValueTextForm(*raw);
}

bool AlertObject::hasMember(std::string_view name) const {
    return rawMemberValue(compactText(), name).has_value();
}

} // namespace nubrela
