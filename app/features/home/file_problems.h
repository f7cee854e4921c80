#pragma once

#include <QFileDevice>
#include <QString>

namespace nubrela {

// Why a file the operator chose could not be written or read, in words the operator can act on.
enum class FileProblem {
    folderMissing, // the folder named in the path does not exist
    isFolder,      // the path names a folder, not a file
    noPermission,  // the folder or file may not be written (or read)
    diskFull,      // no space left where the file goes
    missing,       // the file to read is not there
    tooLarge,      // the file to read is larger than such a file can be
    other,         // anything else: the system's own message is shown
};

// A failure as the operator is told of it: the reason, and the system's own words for `other`.
struct FileFailure {
    FileProblem problem = FileProblem::other;
    QString systemText;
};

// Judged after a failure, from the file system as it is then and the error the file reported.
FileProblem writeProblem(const QString &path, QFileDevice::FileError error);
FileProblem readProblem(const QString &path, QFileDevice::FileError error);

// The translation key of the reason, "file_problem_..."; empty for `other`.
QString fileProblemKey(FileProblem problem);

} // namespace nubrela
