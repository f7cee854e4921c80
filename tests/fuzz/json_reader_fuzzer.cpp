#include "app/models/bounded_json_reader.h"

#include <algorithm>
#include <cstdlib>

namespace {

using nubrela::Json;
using nubrela::JsonLimits;

// Small limits so the fuzzer reaches every one of them.
JsonLimits smallLimits() {
    JsonLimits limits;
    limits.maxDepth = 8;
    limits.maxMembers = 16;
    limits.maxElements = 16;
    limits.maxBytes = 2048;
    return limits;
}

// Whether a value the library's own parser gave goes past a limit.
bool pastALimit(const Json &value, const JsonLimits &limits, int depth = 0) {
    if (!value.is_structured()) return false;
    if (depth + 1 > limits.maxDepth) return true;
    if (value.is_object() && value.size() > limits.maxMembers) return true;
    if (value.is_array() && value.size() > limits.maxElements) return true;
    return std::any_of(value.begin(), value.end(),
                       [&](const Json &inner) { return pastALimit(inner, limits, depth + 1); });
}

} // namespace

// The bounded reader gives exactly what the library's parser gives, or refuses a text that the
// library refuses too or that goes past a limit; deep and long texts end without a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const JsonLimits limits = smallLimits();
    const auto read = nubrela::readBoundedJson(text, limits);
    (void)nubrela::readBoundedJson(text, JsonLimits::received());
    // The library's parser, and a recursive walk of its value, only where the stack allows.
    if (size > 4096) return 0;
    const Json own = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (read) {
        if (own.is_discarded() || *read != own || read->dump() != own.dump()) std::abort();
        if (pastALimit(*read, limits)) std::abort();
        return 0;
    }
    if (!own.is_discarded() && qsizetype(size) <= limits.maxBytes && !pastALimit(own, limits)) std::abort();
    return 0;
}
