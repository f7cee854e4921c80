#pragma once

#include <QString>

namespace nubrela::host {

// Where this user's single-instance lock lives and the name of the local server that later copies
// call. Both belong to the user, so two users on one machine each run their own copy; each
// platform folder (posix/, win32/) gives its own.
struct InstanceNames {
    QString lockFile;
    QString serverName;
};

InstanceNames instanceNames();

} // namespace nubrela::host
