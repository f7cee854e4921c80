#include "app/platform/path_service.h"

#include "app/platform/owner_only.h"

#include <QStandardPaths>

#include <atomic>

namespace nubrela {

QString StandardPathService::applicationSupportFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !owner_only::makeFolder(folder)) return {};
    // The browser profiles below hold the units' sessions; folders an older release made open to
    // others are closed once per run.
    static std::atomic<bool> tightened{false};
    if (!tightened.exchange(true)) owner_only::tightenFolderTree(folder);
    return folder;
}

} // namespace nubrela
