#pragma once

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

#include <cstdio>

namespace nubrela::testing {

// Programs that write preferences, secrets or the configuration list would otherwise do it to the
// real user's files and keyring; scripts/lib/private-session marks its throw-away home, and these
// programs refuse to run anywhere else.
inline bool insidePrivateSession() {
    const QByteArray root = qgetenv("NUBRELA_PRIVATE_SESSION");
    if (root.isEmpty()) return false;
    const QString home = QDir::cleanPath(QString::fromLocal8Bit(qgetenv("HOME")));
    const QString base = QDir::cleanPath(QString::fromLocal8Bit(root));
    return home.startsWith(base + QLatin1Char('/'));
}

inline bool refuseOutsidePrivateSession(const char *program) {
    if (insidePrivateSession()) return false;
    std::fprintf(stderr,
                 "%s: refusing to run: it writes preferences, secrets and configurations, and this is not "
                 "a private test session.\nRun it through scripts/lib/private-session -- %s (ctest does).\n",
                 program, program);
    return true;
}

} // namespace nubrela::testing
