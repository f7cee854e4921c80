#pragma once

#include "app/models/configuration.h"
#include "app/service/request_headers.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace nubrela {

// The web console's addresses and headers for one configuration.

// The assembled texts, before parsing.
QString loginUriText(const Configuration &config);
QString logoutUriText(const Configuration &config);

// Parsed strictly; nullopt when the configured host and port do not form an address of that host
// (a host holding "@" or "/" would otherwise take the login somewhere else).
std::optional<QUrl> buildLoginUri(const Configuration &config);
std::optional<QUrl> buildLogoutUri(const Configuration &config);

// "authorization" only when the web server's Basic authentication is on; nothing otherwise.
RequestHeaders webServerAuthHeaders(const Configuration &config);

QString consoleUserAgent(bool mobile);

// The folder of the browser profiles of one scheme inside the per-user support folder.
QString browserProfileFolderName(bool useHttps);
// The profile of one unit, relative to the per-user support folder: a folder per host and port
// inside its scheme's, since the browser keeps cookies and accepted certificates per host alone.
QString browserProfilePath(const Configuration &config);
// The console's user-data folder of that system inside the per-user support folder.
QString consoleUserDataFolder(const QString &supportFolder, const Configuration &config);

// Everything but http, https, file, data, javascript and about goes to the operating system; a
// missing scheme too.
bool isExternalScheme(const QUrl &uri);

} // namespace nubrela
