/*
 * Derives what the console needs from a configuration: login and logout addresses, request
 * headers, the user agent and the browser profile's folder. Both addresses start from the same
 * origin text and are parsed against the configured host and port, so callers must handle a
 * missing result. The profile path depends on scheme, host and port alone, which lets a changed
 * user or password keep the same browser data. Nothing here holds state between calls.
 */
#include "app/features/console/web_view_addresses.h"

#include "app/service/unit_addresses.h"

namespace nubrela {

namespace {

// The port is written even when it is the scheme's default. The host goes in as configured,
// without encoding, which is why the finished text has to be parsed against it.
QString origin(const Configuration &config) {
    return (config.useHttps() ? QStringLiteral("https") : QStringLiteral("http")) + QStringLiteral("://") +
           config.url() + QLatin1Char(':') + QString::number(config.port());
}

// Percent-encoded text is plain ASCII, so Latin-1 loses nothing. Encoding keeps an ampersand or
// equals sign in a password from being read as another parameter.
QString encoded(const QString &text) {
    return QString::fromLatin1(encodeUriComponent(text));
}

} // namespace

// The text holds the password, so it is as sensitive as the password itself. With the mobile
// interface on, the path becomes /mobile/ and the same parameters follow.
QString loginUriText(const Configuration &config) {
    QString text = origin(config) + QLatin1Char('/') +
                   (config.useMobileUI() ? QStringLiteral("mobile/") : QString()) +
                   QStringLiteral("?username=") + encoded(config.username()) + QStringLiteral("&password=") +
                   encoded(config.password());
    // The view is added when it is switched on and has a value that is not empty; the optional is
    // tested before it is dereferenced.
    if (config.enableVisuale() && config.visuale() && !config.visuale()->isEmpty())
        text += QStringLiteral("&view=") + encoded(*config.visuale());
    return text;
}

QString logoutUriText(const Configuration &config) {
    return origin(config) + (config.useMobileUI() ? QStringLiteral("/mobile/control.php?mobile=1&logout=1")
                                                  : QStringLiteral("/?logout=1"));
}

std::optional<QUrl> buildLoginUri(const Configuration &config) {
    return parseUnitAddress(loginUriText(config), config.url(), config.port());
}

std::optional<QUrl> buildLogoutUri(const Configuration &config) {
    return parseUnitAddress(logoutUriText(config), config.url(), config.port());
}

RequestHeaders webServerAuthHeaders(const Configuration &config) {
    if (!config.enableWebServerAuth()) return {};
    return {
        {kAuthorizationHeader, basicAuthorization(config.webServerUsername(), config.webServerPassword())}};
}

QString consoleUserAgent(bool mobile) {
    return mobile ? QStringLiteral(
                        "Mozilla/5.0 (Linux; Android 10; Mobile) AppleWebKit/537.36 (KHTML, like Gecko) "
                        "Chrome/115.0.0.0 Mobile Safari/537.36 AppWebView")
                  : QStringLiteral(
                        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                        "Chrome/115.0.0.0 Safari/537.36 AppWebView");
}

// The folder names come from the program's first platform; operators' stored browser data (cookies,
// certificate decisions) lives under them, so they stay as they are on every platform.
QString browserProfileFolderName(bool useHttps) {
    return useHttps ? QStringLiteral("WebView2_https") : QStringLiteral("WebView2_http");
}

QString browserProfilePath(const Configuration &config) {
    // Host names ignore case, so differently typed spellings lead to one profile.
    QString host = config.url().toLower();
    // The brackets of an IPv6 literal are dropped before encoding. With HTTPS and port 8443, [::1]
    // gives WebView2_https/%3A%3A1_8443.
    if (host.size() >= 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // Percent-encoded, so that no host can name a path and no two hosts share a folder.
    const QString folder = QString::fromLatin1(QUrl::toPercentEncoding(host)) + QLatin1Char('_') +
                           QString::number(config.port());
    return browserProfileFolderName(config.useHttps()) + QLatin1Char('/') + folder;
}

QString consoleUserDataFolder(const QString &supportFolder, const Configuration &config) {
    return supportFolder + QLatin1Char('/') + browserProfilePath(config);
}

bool isExternalScheme(const QUrl &uri) {
    static const QStringList internal{QStringLiteral("http"),       QStringLiteral("https"),
                                      QStringLiteral("file"),       QStringLiteral("data"),
                                      QStringLiteral("javascript"), QStringLiteral("about")};
    return !internal.contains(uri.scheme().toLower());
}

} // namespace nubrela
