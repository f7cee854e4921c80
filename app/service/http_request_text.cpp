/*
 * Builds the text of a GET request from a URL, settles which port that URL means, and turns a
 * redirect's Location into the next URL, all from the arguments alone.
 */
#include "app/service/http_request_text.h"

namespace nubrela {

namespace {

int defaultPort(const QUrl &url) {
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}

QByteArray hostField(const QUrl &url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without its brackets, and its colons would otherwise run into the
    // port's.
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() != -1 && url.port() != defaultPort(url)) host += ':' + QByteArray::number(url.port());
    return host;
}

} // namespace

int effectivePort(const QUrl &url) {
    return url.port(defaultPort(url));
}

QByteArray httpGetRequest(const QUrl &url, const RequestHeaders &headers) {
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    // An address with no path still needs one on the request line: "?a=1" becomes "/?a=1".
    if (!target.startsWith('/')) target.prepend('/');
    QByteArray request;
    request.reserve(256);
    request += "GET " + target + " HTTP/1.1\r\nHost: " + hostField(url) + "\r\n";
    for (const auto &header : headers) request += header.name + ": " + header.value + "\r\n";
    request += "Connection: close\r\n\r\n";
    return request;
}

std::optional<QUrl> redirectTarget(const QUrl &current, QByteArrayView location) {
    const QUrl relative = QUrl::fromEncoded(location.toByteArray());
    if (!relative.isValid()) return std::nullopt;
    const QUrl next = current.resolved(relative);
    // Checked after resolving, since a relative Location has no scheme or host until it takes
    // those of the current address.
    const bool web = next.scheme() == QLatin1String("http") || next.scheme() == QLatin1String("https");
    if (!next.isValid() || !web || next.host().isEmpty()) return std::nullopt;
    return next;
}

bool isRedirectStatus(int statusCode) {
    return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 ||
           statusCode == 308;
}

} // namespace nubrela
