/*
 * Gives the screen's headers to one matching main-frame GET and blocks the requests that the
 * certificate scope refuses. navigationStarted() has to come before the request is intercepted: it
 * forgets the origin of the previous carrier, while interceptRequest() records the new one for
 * leavesOrigin() to compare redirects with.
 */
#include "app/platform/browser/console_request_rules.h"

namespace nubrela {

namespace {

QString comparable(const QUrl &url) {
    return QUrl::fromPercentEncoding(url.toEncoded(QUrl::FullyEncoded));
}

QUrl originOf(const QUrl &url) {
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    // The default port is written out so that an https address with :443 and one without it
    // compare equal.
    origin.setPort(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
    return origin;
}

} // namespace

void ConsoleRequestRules::expect(const QUrl &url, const RequestHeaders &headers) {
    // An empty list also withdraws headers still waiting from an earlier call.
    if (headers.isEmpty()) {
        m_pending.reset();
        return;
    }
    m_pending = Pending{comparable(url), headers};
}

void ConsoleRequestRules::navigationStarted() {
    m_carriedTo.reset();
}

bool ConsoleRequestRules::leavesOrigin(const QUrl &url) const {
    return m_carriedTo && originOf(url) != *m_carriedTo;
}

void ConsoleRequestRules::interceptRequest(QWebEngineUrlRequestInfo &info) {
    if (m_certificates.refuses(info.requestUrl())) {
        info.block(true);
        return;
    }
    if (!m_pending || info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
        info.requestMethod() != "GET" || comparable(info.requestUrl()) != m_pending->address)
        return;
    for (const RequestHeader &header : m_pending->headers) info.setHttpHeader(header.name, header.value);
    m_carriedTo = originOf(info.requestUrl());
    m_pending.reset();
}

} // namespace nubrela
