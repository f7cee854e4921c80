/*
 * Walks the bytes once, taking the length and the second byte's range from each lead byte, and
 * decodes only what has passed that walk whole.
 */
#include "app/models/strict_utf8.h"

#include <QStringDecoder>

namespace nubrela {

namespace {

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

} // namespace

bool isStrictUtf8(QByteArrayView bytes) {
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = at + bytes.size();
    while (at < end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // The second byte's range is what rules out overlong forms, surrogates and values above
        // U+10FFFF; the bytes after it are plain continuations.
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        // 0xC0 and 0xC1 could only begin overlong forms of values below 0x80, so they fall through
        // to the refusal, as a stray continuation byte does.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 9F BF would spell U+07FF, which fits in two bytes; ED A0 80 would spell U+D800,
            // the first surrogate.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // The length test comes first, so a sequence cut short is refused before at[1] is read.
        if (end - at < length || !isContinuation(at[1], low, high)) return false;
        for (int i = 2; i < length; ++i)
            if (!isContinuation(at[i])) return false;
        at += length;
    }
    return true;
}

std::optional<QString> decodeStrictUtf8(QByteArrayView bytes) {
    if (!isStrictUtf8(bytes)) return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace nubrela
