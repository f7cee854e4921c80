#pragma once

#include <QString>

namespace nubrela {

// The one way every program, page and dialog writes a version: "1.1.2 (build 17)", or the bare
// version when no build number is known, so what a user reads matches whatever they read it from.
QString versionText(const QString &version, const QString &buildNumber);

// This build's own, as the programs print it for --version.
QString builtVersionText();

} // namespace nubrela
