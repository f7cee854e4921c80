/*
 * Finds the reason for a failed read or write by looking at the path again and combining that with
 * the error Qt reported. Both judges return the first reason that fits, and fileProblemKey turns
 * it into a translation key.
 */
#include "app/features/home/file_problems.h"

#include <QFileInfo>

namespace nubrela {

namespace {

// absolutePath drops the last name, so for /a/b/c.nbr this asks whether /a/b is a folder.
bool parentFolderExists(const QFileInfo &file) {
    return QFileInfo(file.absolutePath()).isDir();
}

} // namespace

FileProblem writeProblem(const QString &path, QFileDevice::FileError error) {
    const QFileInfo file(path);
    if (file.isDir()) return FileProblem::isFolder;
    if (!parentFolderExists(file)) return FileProblem::folderMissing;
    // Qt reports a write that found no space (ENOSPC) as a resource error.
    if (error == QFileDevice::ResourceError) return FileProblem::diskFull;
    // The folder must be writable too, since a new file is created in it; an existing file is also
    // tested by itself.
    if (error == QFileDevice::PermissionsError || !QFileInfo(file.absolutePath()).isWritable() ||
        (file.exists() && !file.isWritable()))
        return FileProblem::noPermission;
    return FileProblem::other;
}

FileProblem readProblem(const QString &path, QFileDevice::FileError error) {
    const QFileInfo file(path);
    if (file.isDir()) return FileProblem::isFolder;
    // With /a/b present but no c.nbr in it the answer is missing; without /a/b it is
    // folderMissing.
    if (!file.exists()) return parentFolderExists(file) ? FileProblem::missing : FileProblem::folderMissing;
    if (error == QFileDevice::PermissionsError || !file.isReadable()) return FileProblem::noPermission;
    return FileProblem::other;
}

QString fileProblemKey(FileProblem problem) {
    switch (problem) {
    case FileProblem::folderMissing: return QStringLiteral("file_problem_folder_missing");
    case FileProblem::isFolder: return QStringLiteral("file_problem_is_folder");
    case FileProblem::noPermission: return QStringLiteral("file_problem_no_permission");
    case FileProblem::diskFull: return QStringLiteral("file_problem_disk_full");
    case FileProblem::missing: return QStringLiteral("file_problem_missing");
    case FileProblem::tooLarge: return QStringLiteral("file_problem_too_large");
    case FileProblem::other: break;
    }
    // Reached for `other`; callers take the empty key as the sign to show the system's text.
    return {};
}

} // namespace nubrela
