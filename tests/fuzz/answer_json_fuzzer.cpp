#include "tests/support/tree_json_reading.h"

#include <cstdlib>

namespace {

using nubrela::JsonLimits;

// Small limits so the fuzzer reaches every one of them.
JsonLimits smallLimits() {
    JsonLimits limits;
    limits.maxDepth = 6;
    limits.maxMembers = 8;
    limits.maxElements = 8;
    limits.maxBytes = 2048;
    return limits;
}

} // namespace

// The event readers give what the readings of the whole parsed value give: the same verdict and
// value for any text, with strings read by the parser or, long, set aside; the same answer for the
// classification.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace nubrela;
    using namespace nubrela::testing;
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const JsonLimits &limits : {smallLimits(), JsonLimits::received()}) {
        const auto own = readBoundedJson(text, limits);
        for (const std::size_t longStringBytes : {std::size_t{0}, std::size_t{3}, kLongJsonStringBytes}) {
            const auto events = readThroughEvents(text, limits, longStringBytes);
            if (events.has_value() != own.has_value()) std::abort();
            if (own && events->dump() != own->dump()) std::abort();
        }
        if (!answerJsonDifference(readAnswerJson(text, limits, true), treeAnswerJson(text, limits)).empty())
            std::abort();
    }
    return 0;
}
