#include "app/service/unit_exchange.h"

#include "app/models/signal_wait.h"
#include "app/service/http_connection.h"
#include "app/service/http_request_text.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace nubrela {

namespace {

// The coroutine may end inside a signal of the object it owns: the object goes quiet at once and
// is deleted from the event loop.
struct QuietDeleteLater {
    void operator()(QObject *object) const {
        if (!object) return;
        object->disconnect();
        object->deleteLater();
    }
};
struct CloseDeleteLater {
    void operator()(HttpConnection *connection) const {
        if (connection) connection->close();
        QuietDeleteLater{}(connection);
    }
};

bool isSameOrigin(const QUrl &url, const QUrl &origin) {
    return url.scheme() == origin.scheme() && url.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(url) == effectivePort(origin);
}

RequestHeaders headersFor(const QUrl &url, const ExchangeRequest &request) {
    // The unit's web-server credentials stay with the unit: a redirect elsewhere goes without them.
    if (isSameOrigin(url, request.url)) return request.headers;
    RequestHeaders headers;
    for (const auto &header : request.headers)
        if (header.name.compare(kAuthorizationHeader, Qt::CaseInsensitive) != 0) headers.append(header);
    return headers;
}

ExchangeOutcome failed(ExchangeFailure failure, CertificateCheck certificate) {
    return ExchangeOutcome{failure, std::move(certificate)};
}

} // namespace

bool isConfiguredUnit(const QUrl &url, const QString &unitHost, qint64 unitPort) {
    QString host = unitHost;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return url.host().compare(host, Qt::CaseInsensitive) == 0 && effectivePort(url) == unitPort;
}

QCoro::Task<ExchangeOutcome> exchangeWithUnit(ExchangeRequest request) {
    // The limit runs from the first connection to the last byte of the last answer. A cancel looks
    // like any other end of the connection, so the timer leaves its own mark.
    bool timedOut = false;
    QPointer<HttpConnection> current;
    std::unique_ptr<QTimer, QuietDeleteLater> limit(new QTimer);
    limit->setSingleShot(true);
    limit->setTimerType(Qt::PreciseTimer);
    QObject::connect(limit.get(), &QTimer::timeout, [&timedOut, &current] {
        timedOut = true;
        if (current) current->cancel();
    });
    limit->start(request.timeLimit);

    QUrl url = request.url;
    CertificateCheck certificate;
    for (int redirects = 0;; ++redirects) {
        // A connection of its own for every request, redirects included: nothing is kept.
        const bool toTheUnit = isConfiguredUnit(url, request.unitHost, request.unitPort);
        std::unique_ptr<HttpConnection, CloseDeleteLater> connection(
            new HttpConnection(url, httpGetRequest(url, headersFor(url, request)), toTheUnit, request.trust,
                               request.connectAttemptDelay, request.knownAddresses));
        current = connection.get();
        if (redirects == 0 && request.takesConnectionAhead) connection->takeConnectionAhead();
        connection->start();
        co_await waitForSignal(connection.get(), &HttpConnection::finished);
        if (toTheUnit) certificate = connection->certificateCheck();
        // An answer read in full before the limit counts even when the limit struck while its end
        // was being reported; a redirect after the limit is not followed.
        if (const auto failure = connection->failure())
            co_return failed(timedOut ? ExchangeFailure::timedOut : *failure, certificate);

        const HttpResponseParser &response = connection->response();
        const QByteArray location = response.header("location");
        if (isRedirectStatus(response.statusCode()) && !location.isEmpty()) {
            if (timedOut) co_return failed(ExchangeFailure::timedOut, certificate);
            if (redirects >= kMaxRedirects) co_return failed(ExchangeFailure::protocol, certificate);
            const auto next = redirectTarget(url, location);
            if (!next) co_return failed(ExchangeFailure::protocol, certificate);
            url = *next;
            continue;
        }
        co_return ExchangeOutcome{
            UnitAnswer{response.statusCode(), response.header("content-type"), response.body()}, certificate};
    }
}

} // namespace nubrela
