#include "app/platform/owner_only.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace nubrela::owner_only {
namespace {

constexpr unsigned kOwnerFolder = 0700;
constexpr unsigned kOwnerFile = 0600;

// Only the permission bits change; a file of another owner is left as it is.
bool setMode(const QString &path, unsigned wanted) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || S_ISLNK(status.st_mode)) return false;
    if ((status.st_mode & 07777) == wanted) return true;
    return ::chmod(name.constData(), mode_t(wanted)) == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(wanted);
    return true; // the per-user profile folder is private there already
#endif
}

bool makeOneLevel(const QString &path) {
#ifdef Q_OS_UNIX
    if (QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return setMode(path, kOwnerFolder);
#else
    if (QDir().mkdir(path)) return true;
#endif
    return QFileInfo(path).isDir(); // made by another process meanwhile
}

} // namespace

bool makeFolder(const QString &path) {
    if (path.isEmpty()) return false;
    // Each missing level is made owner-only as it is made (mkpath would give the parents the
    // umask's mode); the levels that were there already are not ours to change, save the last.
    QStringList missing;
    for (QString level = QDir::cleanPath(QDir(path).absolutePath()); !QFileInfo::exists(level);
         level = QFileInfo(level).path()) {
        if (missing.contains(level)) break; // the root itself is missing: nothing to make
        missing.prepend(level);
    }
    for (const QString &level : std::as_const(missing))
        if (!makeOneLevel(level)) return false;
    return QFileInfo(path).isDir() && setMode(path, kOwnerFolder);
}

bool tightenFile(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir() || info.isSymLink()) return true;
    return setMode(path, kOwnerFile);
}

bool createFile(const QString &path) {
    // Made at 0600 from the start, so that it is never readable by others for a moment.
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            file.close();
    }
    return QFileInfo::exists(path) && tightenFile(path);
}

void tightenFolderTree(const QString &path) {
    if (!QFileInfo(path).isDir()) return;
    setMode(path, kOwnerFolder);
    QDirIterator folders(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (folders.hasNext()) setMode(folders.next(), kOwnerFolder);
}

} // namespace nubrela::owner_only
