/*
 * Assembles a unit's request addresses as text, then parses that text back before it is used. The
 * host is inserted as configured, without encoding, while the user name and password are
 * percent-encoded. The parse step therefore compares the resulting host and port with the
 * configured ones, and a mismatch gives nullopt instead of an address.
 */
#include "app/service/unit_addresses.h"

namespace nubrela {

namespace {

QString schemeAndAuthority(const Configuration &config) {
    return (config.useHttps() ? QStringLiteral("https") : QStringLiteral("http")) + QStringLiteral("://") +
           config.url() + QLatin1Char(':') + QString::number(config.port());
}

// Encoding keeps each value in one piece: the password a&b=c is sent as a%26b%3Dc and can't start
// a new parameter.
QString loginQuery(const Configuration &config) {
    return QStringLiteral("/?username=") + QString::fromLatin1(encodeUriComponent(config.username())) +
           QStringLiteral("&password=") + QString::fromLatin1(encodeUriComponent(config.password()));
}

// QUrl reports an IPv6 host without brackets, so [::1] must become ::1 before the two are
// compared.
QString withoutBrackets(const QString &host) {
    if (host.size() >= 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return host.mid(1, host.size() - 2);
    return host;
}

} // namespace

QByteArray encodeUriComponent(const QString &text) {
    // toPercentEncoding already keeps letters, digits and - . _ ~ and writes upper-case hex.
    return text.toUtf8().toPercentEncoding(QByteArrayLiteral("!*'()"));
}

QString baseUriText(const Configuration &config) {
    return schemeAndAuthority(config) + QLatin1Char('/');
}

QString nbrStatusUriText(const Configuration &config) {
    return schemeAndAuthority(config) + loginQuery(config) + QStringLiteral("&nbr=status&format=json");
}

QString getAlertUriText(const Configuration &config) {
    return schemeAndAuthority(config) + loginQuery(config) + QStringLiteral("&getAlert=10&format=json");
}

std::optional<QUrl> parseUnitAddress(const QString &text, const QString &host, qint64 port) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    // A configured host of a@b parses as user a on host b and is turned away here.
    if (url.port() != port || !url.userInfo().isEmpty()) return std::nullopt;
    if (url.host().compare(withoutBrackets(host), Qt::CaseInsensitive) != 0) return std::nullopt;
    return url;
}

std::optional<QUrl> buildBaseUri(const Configuration &config) {
    return parseUnitAddress(baseUriText(config), config.url(), config.port());
}

std::optional<QUrl> buildNbrStatusUri(const Configuration &config) {
    return parseUnitAddress(nbrStatusUriText(config), config.url(), config.port());
}

std::optional<QUrl> buildGetAlertUri(const Configuration &config) {
    return parseUnitAddress(getAlertUriText(config), config.url(), config.port());
}

} // namespace nubrela
