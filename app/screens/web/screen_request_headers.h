#pragma once

#include "app/service/request_headers.h"

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <optional>

namespace nubrela {

// Adds headers to one navigation the screen itself issues, and to nothing else: the page's own
// requests (its scripts, images, links, fetches) never carry them. The next main-frame GET of
// exactly that address takes them; a newer screen request replaces an older one not yet sent.
class ScreenRequestHeaders final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void expect(const QUrl &url, const RequestHeaders &headers);
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    struct Pending {
        QString address; // fully decoded: the browser may escape characters we left as they are
        RequestHeaders headers;
    };
    std::optional<Pending> m_pending;
};

} // namespace nubrela
