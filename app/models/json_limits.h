#pragma once

#include <QtGlobal>

#include <cstddef>
#include <limits>

namespace nubrela {

// How much JSON text may hold before it is refused as malformed, checked while it is read. The
// depth keeps every recursive walk of a value (copy, compare, write) far from the stack's end; the
// member and element counts and the size keep the time and memory of one read small.
struct JsonLimits {
    int maxDepth = 64;                 // nested objects and arrays; a unit's answers use four
    std::size_t maxMembers = 10'000;   // of one object; an alert or a record has a few dozen at most
    std::size_t maxElements = 100'000; // of one array; more than a full answer can hold as alerts
    qsizetype maxBytes = qsizetype{8} * 1024 * 1024; // of the UTF-8 text

    // Answers and files from outside.
    static JsonLimits received() { return {}; }

    // Texts this program wrote to its own stores: an unread list has no size limit of its own, so
    // only the depth and the width of an object are bounded (whatever this program writes fits).
    static JsonLimits storedText() {
        JsonLimits limits;
        limits.maxElements = std::numeric_limits<std::size_t>::max();
        limits.maxBytes = std::numeric_limits<qsizetype>::max();
        return limits;
    }
};

} // namespace nubrela
