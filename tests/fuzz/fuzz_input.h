#pragma once

#include "app/service/answer_classification.h"

#include <cstddef>
#include <cstdint>

namespace nubrela::fuzz {

// An answer from fuzzer bytes: the first byte picks the status code, the second the record's Basic
// flag, then the Content-Type up to the first newline, and the rest is the body.
struct FuzzAnswer {
    UnitAnswer answer;
    bool enableWebServerAuth = false;
};

inline FuzzAnswer answerFrom(const uint8_t *data, size_t size) {
    static constexpr int kCodes[] = {200, 200, 200, 200, 401, 403, 404, 500, 302, 0};
    FuzzAnswer result;
    if (size < 2) return result;
    result.answer.statusCode = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    result.enableWebServerAuth = data[1] & 1;
    const char *rest = reinterpret_cast<const char *>(data + 2);
    const size_t restSize = size - 2;
    size_t newline = 0;
    while (newline < restSize && rest[newline] != '\n') ++newline;
    result.answer.contentType = QByteArray(rest, qsizetype(newline));
    if (newline < restSize)
        result.answer.body = QByteArray(rest + newline + 1, qsizetype(restSize - newline - 1));
    return result;
}

} // namespace nubrela::fuzz
