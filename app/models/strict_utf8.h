#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace nubrela {

// The bytes as text when they are well-formed UTF-8 throughout (no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short at the end); nullopt otherwise. A leading byte
// order mark is dropped, as QString::fromUtf8 drops it.
std::optional<QString> decodeStrictUtf8(QByteArrayView bytes);

} // namespace nubrela
