#include "app/service/http_response_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using nubrela::HttpResponseParser;

// Small limits so the fuzzer reaches them; the first byte picks where the bytes are cut.
constexpr nubrela::HttpResponseLimits kLimits{512, 1024};

struct Read {
    HttpResponseParser::Progress progress;
    int statusCode;
    QByteArray body, contentType, location;
    friend bool operator==(const Read &, const Read &) = default;
};

Read readAll(QByteArrayView bytes, qsizetype step) {
    HttpResponseParser parser(kLimits);
    for (qsizetype at = 0; at < bytes.size(); at += step)
        parser.feed(bytes.sliced(at, std::min(step, bytes.size() - at)));
    parser.finishAtClose();
    if (parser.progress() != HttpResponseParser::Progress::complete)
        return {parser.progress(), 0, {}, {}, {}};
    return {parser.progress(), parser.statusCode(), parser.body(), parser.header("content-type"),
            parser.header("location")};
}

} // namespace

// However the answer arrives in pieces, it reads the same, and never past its limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype step = 1 + data[0] % 16;
    const Read whole = readAll(bytes, qMax<qsizetype>(bytes.size(), 1));
    const Read pieces = readAll(bytes, step);
    if (!(whole == pieces)) std::abort();
    if (whole.body.size() > kLimits.maxBodyBytes) std::abort();
    if (whole.progress == HttpResponseParser::Progress::complete &&
        (whole.statusCode < 200 || whole.statusCode > 999))
        std::abort();
    return 0;
}
