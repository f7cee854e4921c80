#include "app/service/unit_exchange.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>

#include <memory>

namespace nubrela {

namespace {

struct DeleteLater {
    void operator()(QObject *object) const {
        if (object) object->deleteLater();
    }
};
template <typename T> using LaterPtr = std::unique_ptr<T, DeleteLater>;

int effectivePort(const QUrl &url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

bool isSameOrigin(const QUrl &url, const QUrl &origin) {
    return url.scheme() == origin.scheme() && url.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(url) == effectivePort(origin);
}

QNetworkRequest makeNetworkRequest(const QUrl &url, const ExchangeRequest &request) {
    QNetworkRequest networkRequest(url);
    // The unit's web-server credentials stay with the unit: a redirect elsewhere goes without them.
    const bool toOrigin = isSameOrigin(url, request.url);
    for (const auto &header : request.headers) {
        if (!toOrigin && header.name.compare(kAuthorizationHeader, Qt::CaseInsensitive) == 0) continue;
        networkRequest.setRawHeader(header.name, header.value);
    }
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return networkRequest;
}

std::optional<ExchangeFailure> failureOf(QNetworkReply::NetworkError error) {
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::NoError: return std::nullopt;
    case E::SslHandshakeFailedError: return ExchangeFailure::tls;
    case E::ProtocolUnknownError:
    case E::ProtocolFailure:
    case E::TooManyRedirectsError:
    case E::InsecureRedirectError: return ExchangeFailure::protocol;
    case E::OperationCanceledError: return ExchangeFailure::other;
    default: break;
    }
    const int code = int(error);
    if (code < 200) return ExchangeFailure::connection; // network layer and proxy: no whole answer
    return std::nullopt; // an HTTP status the reply turned into an error: still an answer
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

bool isConfiguredUnit(const QUrl &url, const QString &unitHost, qint64 unitPort) {
    QString host = unitHost;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
    return url.host().compare(host, Qt::CaseInsensitive) == 0 && effectivePort(url) == unitPort;
}

QCoro::Task<ExchangeOutcome> exchangeWithUnit(ExchangeRequest request) {
    LaterPtr<QNetworkAccessManager> manager(new QNetworkAccessManager);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setAutoDeleteReplies(false);

    // The limit runs from the first connection to the last byte of the last answer. An abort looks
    // like a cancel in the reply, so the timer leaves its own mark.
    bool timedOut = false;
    QPointer<QNetworkReply> current;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, [&timedOut, &current] {
        timedOut = true;
        if (current) current->abort();
    });
    limit.start(request.timeLimit);

    QUrl url = request.url;
    for (int redirects = 0;; ++redirects) {
        LaterPtr<QNetworkReply> reply(manager->get(makeNetworkRequest(url, request)));
        current = reply.get();
        QNetworkReply *raw = reply.get();
        const QString unitHost = request.unitHost;
        const qint64 unitPort = request.unitPort;
        QObject::connect(raw, &QNetworkReply::sslErrors, raw, [raw, unitHost, unitPort](const QList<QSslError> &) {
            if (isConfiguredUnit(raw->url(), unitHost, unitPort)) raw->ignoreSslErrors();
        });

        if (!raw->isFinished()) co_await qCoro(raw).waitForFinished();
        if (timedOut) co_return ExchangeOutcome{std::nullopt, ExchangeFailure::timedOut};
        if (const auto failure = failureOf(raw->error())) co_return ExchangeOutcome{std::nullopt, *failure};

        const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) co_return ExchangeOutcome{std::nullopt, ExchangeFailure::protocol};
        const int statusCode = status.toInt();
        const QVariant target = raw->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (isRedirectStatus(statusCode) && target.isValid()) {
            if (redirects >= kMaxRedirects) co_return ExchangeOutcome{std::nullopt, ExchangeFailure::protocol};
            const QUrl next = raw->url().resolved(target.toUrl());
            if (!next.isValid() || (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https")))
                co_return ExchangeOutcome{std::nullopt, ExchangeFailure::protocol};
            url = next;
            continue;
        }
        UnitAnswer answer{statusCode, raw->rawHeader("Content-Type"), raw->readAll()};
        co_return ExchangeOutcome{std::move(answer), ExchangeFailure::other};
    }
}

} // namespace nubrela
