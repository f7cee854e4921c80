#include "app/platform/path_service.h"

#include <QDir>
#include <QStandardPaths>

namespace nubrela {

QString StandardPathService::applicationSupportFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
    return folder;
}

} // namespace nubrela
