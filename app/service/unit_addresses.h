#pragma once

#include "app/models/configuration.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace nubrela {

// A text as a URI component: its UTF-8 bytes, every byte but letters, digits and - _ . ! ~ * ' ( )
// written as "%" and two upper-case hexadecimal digits.
QByteArray encodeUriComponent(const QString &text);

// The assembled address text, before it is parsed.
QString baseUriText(const Configuration &config);
QString nbrStatusUriText(const Configuration &config);
QString getAlertUriText(const Configuration &config);

// The request addresses, parsed strictly. nullopt when the text does not parse as an address of
// the configured host and port: the operation then fails with malformed text.
std::optional<QUrl> buildBaseUri(const Configuration &config);
std::optional<QUrl> buildNbrStatusUri(const Configuration &config);
std::optional<QUrl> buildGetAlertUri(const Configuration &config);

// Parses an assembled text strictly and checks that it names exactly host and port (a url holding
// "@", "/" or ":" would otherwise send the request, and the login, somewhere else).
std::optional<QUrl> parseUnitAddress(const QString &text, const QString &host, qint64 port);

} // namespace nubrela
