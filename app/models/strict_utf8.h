#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace nubrela {

// True when the bytes are well-formed UTF-8 throughout: no overlong forms, no surrogates, nothing
// above U+10FFFF, no sequence cut short at the end. Reads in place: a large answer is checked
// without a second copy of it.
bool isStrictUtf8(QByteArrayView bytes);

// The bytes as text when isStrictUtf8 holds for them; nullopt otherwise. A leading byte order
// mark is dropped, as QString::fromUtf8 drops it.
std::optional<QString> decodeStrictUtf8(QByteArrayView bytes);

} // namespace nubrela
