#pragma once

#include <QString>

namespace nubrela {

// A random (version 4) UUID in lower case with hyphens, from the system's secure random source.
QString generateUuidV4();

// True for exactly the text form generateUuidV4 writes.
bool isUuidV4Text(const QString &text);

} // namespace nubrela
