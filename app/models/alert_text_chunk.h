#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nubrela {

// A block of alert texts that the alerts pointing into it share: one allocation, the count of its
// holders in front. Written only by the one who made it, before any alert into it is handed out.
struct AlertTextChunk {
    std::atomic<std::uint32_t> holders;
    std::uint32_t capacity;

    static AlertTextChunk *make(std::size_t capacity); // one holder
    static void retain(AlertTextChunk *chunk) noexcept;
    static void release(AlertTextChunk *chunk) noexcept;

    char *bytes() noexcept { return reinterpret_cast<char *>(this + 1); }
    const char *bytes() const noexcept { return reinterpret_cast<const char *>(this + 1); }
};

} // namespace nubrela
