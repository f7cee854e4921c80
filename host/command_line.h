#pragma once

#include "app/platform/profile.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace nubrela::host {

// What the command line asks of this run.
struct RunRequest {
    Profile profile = Profile::standard();
    bool startHidden = false; // into the tray, as the start at login asks
};

// The command line answered without starting the program: help, version or a usage error, with
// the text to print and the exit code (0, or 2 for a usage error).
struct ImmediateExit {
    int code = 0;
    QString text;
    bool toStandardError = false;
};

// Reads the program's own options (--help, --version, --profile NAME, --hidden) and the options Qt
// itself takes; everything after --webEngineArgs belongs to the browser engine. Made before any
// application object exists, so help and version need no display. An unknown option, a stray
// argument or an option given twice is a usage error.
std::variant<RunRequest, ImmediateExit>
readCommandLine(const QStringList &arguments, const QString &environmentProfile, const QString &version);

} // namespace nubrela::host
