#include "app/models/uuid.h"

#include <QUuid>

namespace nubrela {

QString generateUuidV4() {
    // QUuid draws version 4 ids from the system's secure random source; the text form without
    // braces is the lower-case, hyphenated one the stored ids already have.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool isUuidV4Text(const QString &text) {
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() || uuid.version() != QUuid::Random || uuid.variant() != QUuid::DCE) return false;
    // QUuid also reads braces and upper case; only the form written above is one of ours.
    return uuid.toString(QUuid::WithoutBraces) == text;
}

} // namespace nubrela
