/*
 * Renders bytes as hexadecimal text; toHex writes lower case, hence toUpper.
 */
#include "app/models/certificate_trust.h"

namespace nubrela {

QString colonHex(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex(':').toUpper());
}

} // namespace nubrela
