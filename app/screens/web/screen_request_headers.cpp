/*
 * Holds headers for one address and gives them to the first matching main-frame GET, then forgets
 * them.
 */
#include "app/screens/web/screen_request_headers.h"

namespace nubrela {

namespace {

QString comparable(const QUrl &url) {
    // Encoding fully and then decoding makes "/a b" and "/a%20b" compare equal.
    return QUrl::fromPercentEncoding(url.toEncoded(QUrl::FullyEncoded));
}

} // namespace

void ScreenRequestHeaders::expect(const QUrl &url, const RequestHeaders &headers) {
    // An empty set also withdraws an older expectation.
    if (headers.isEmpty()) {
        m_pending.reset();
        return;
    }
    m_pending = Pending{comparable(url), headers};
}

void ScreenRequestHeaders::interceptRequest(QWebEngineUrlRequestInfo &info) {
    if (!m_pending || info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
        info.requestMethod() != "GET" || comparable(info.requestUrl()) != m_pending->address)
        return;
    for (const RequestHeader &header : m_pending->headers) info.setHttpHeader(header.name, header.value);
    m_pending.reset();
}

} // namespace nubrela
