#include "host/instance_names.h"

#include <QStandardPaths>

#include <unistd.h>

namespace nubrela::host {

InstanceNames instanceNames() {
    // The runtime folder is private to the user; the uid keeps names apart where it is shared.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString base = folder + QStringLiteral("/nubrela-%1").arg(::getuid());
    return {base + QStringLiteral(".lock"), base + QStringLiteral(".socket")};
}

} // namespace nubrela::host
