/*
 * Formats a version for display and applies that format to the version and build number compiled
 * in as macros.
 */
#include "app/models/version_text.h"

namespace nubrela {

QString versionText(const QString &version, const QString &buildNumber) {
    if (buildNumber.isEmpty()) return version;
    return QStringLiteral("%1 (build %2)").arg(version, buildNumber);
}

QString builtVersionText() {
    return versionText(QStringLiteral(NUBRELA_VERSION), QString::number(NUBRELA_BUILD_NUMBER));
}

} // namespace nubrela
