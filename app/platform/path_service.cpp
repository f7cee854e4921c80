#include "app/platform/path_service.h"

#include "app/platform/owner_only.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>

namespace nubrela {

QString StandardPathService::applicationSupportFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !owner_only::makeFolder(folder)) return {};
    // The organisation's folder above holds this program's data alone; an older release made it
    // with the umask's mode. Any other parent (the data home itself) is not ours to change.
    const QString organisation = QFileInfo(folder).path();
    const QString organisationName = QCoreApplication::organizationName();
    if (!organisationName.isEmpty() && QFileInfo(organisation).fileName() == organisationName)
        owner_only::makeFolder(organisation);
    // The browser profiles below hold the units' sessions; folders an older release made open to
    // others are closed once per run.
    static std::atomic<bool> tightened{false};
    if (!tightened.exchange(true)) owner_only::tightenFolderTree(folder);
    return folder;
}

} // namespace nubrela
