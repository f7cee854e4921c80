#include "app/models/strict_utf8.h"

#include <QStringDecoder>

namespace nubrela {

std::optional<QString> decodeStrictUtf8(QByteArrayView bytes) {
    // Stateless: a sequence cut short at the end is an error, not a remainder kept for more input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

} // namespace nubrela
