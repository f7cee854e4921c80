/*
 * Remembers, for each host, the port whose certificate was accepted, and refuses https and wss
 * requests to that host on a different port.
 */
#include "app/platform/browser/certificate_exception_scope.h"

namespace nubrela {

namespace {

bool isSecure(const QUrl &url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String("https") || scheme == QLatin1String("wss");
}

int portOf(const QUrl &url) {
    return url.port(isSecure(url) ? 443 : 80);
}

} // namespace

void CertificateExceptionScope::accepted(const QUrl &url) {
    if (isSecure(url)) m_acceptedPortOfHost.insert(url.host(), portOf(url));
}

bool CertificateExceptionScope::refuses(const QUrl &url) const {
    if (!isSecure(url)) return false;
    const auto found = m_acceptedPortOfHost.constFind(url.host());
    // An address without a port counts as 443 when secure, so it is refused once 8443 was accepted
    // for its host.
    return found != m_acceptedPortOfHost.constEnd() && *found != portOf(url);
}

} // namespace nubrela
