#pragma once

#include <QString>

namespace nubrela {

// The alert texts name the operator's sites, devices and zones, and the browser profiles hold
// the units' sessions: none of the program's data is for the other users of the machine. Folders
// it keeps data in are 0700, files it writes 0600, whatever the umask; what an older release left
// more open is tightened at start.
namespace owner_only {

// Creates the folder and its missing parents, each 0700 as it is made, and makes the folder 0700
// when it was there already (its existing parents are left as they are); false when it cannot be
// made.
bool makeFolder(const QString &path);
// Makes an existing file 0600 (a missing one is left missing); false when it exists and cannot be.
bool tightenFile(const QString &path);
// Creates the file empty at 0600 when it is missing, else tightens it.
bool createFile(const QString &path);
// Makes the folder and every folder below it 0700.
void tightenFolderTree(const QString &path);

} // namespace owner_only
} // namespace nubrela
