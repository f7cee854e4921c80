#pragma once

#include "app/models/request_header.h"
#include "app/platform/browser/certificate_exception_scope.h"

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <optional>

namespace nubrela {

// What the requests of a console's profile may carry and reach.
//
// Headers go with one navigation the screen itself issues, and with nothing else: the page's own
// requests (its scripts, images, links, fetches) never carry them. The next main-frame GET of
// exactly that address takes them; a newer screen request replaces an older one not yet sent.
// The browser would keep them across the answer's redirects, so the view asks leavesOrigin()
// before it follows one.
//
// Secure requests that only the browser's per-host memory of an accepted certificate would let
// through are refused (see CertificateExceptionScope).
class ConsoleRequestRules final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void expect(const QUrl &url, const RequestHeaders &headers);
    // A main-frame navigation that is not a redirect: whatever an earlier one carried is over.
    void navigationStarted();
    // The current navigation carried the screen's headers and url is of another scheme, host or port.
    bool leavesOrigin(const QUrl &url) const;

    void certificateAccepted(const QUrl &url) { m_certificates.accepted(url); }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    struct Pending {
        QString address; // fully decoded: the browser may escape characters we left as they are
        RequestHeaders headers;
    };
    std::optional<Pending> m_pending;
    std::optional<QUrl> m_carriedTo; // origin of the navigation that took the headers
    CertificateExceptionScope m_certificates;
};

} // namespace nubrela
