#include "app/service/http_connection.h"

#include "app/models/log_categories.h"
#include "app/service/http_request_text.h"
#include "app/service/tls_session_cache.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

namespace nubrela {

namespace {

ExchangeFailure failureOf(QAbstractSocket::SocketError error) {
    using E = QAbstractSocket::SocketError;
    switch (error) {
    case E::SslHandshakeFailedError:
    case E::SslInternalError:
    case E::SslInvalidUserDataError: return ExchangeFailure::tls;
    case E::ConnectionRefusedError: return ExchangeFailure::refused;
    case E::HostNotFoundError: return ExchangeFailure::hostNotFound;
    default: return ExchangeFailure::connection; // reset, and the rest of the network layer
    }
}

} // namespace

HttpConnection::HttpConnection(QUrl url, QByteArray request, bool acceptUnverifiedCertificate,
                               std::chrono::milliseconds attemptDelay, HostAddressBook known)
    : url_(std::move(url))
    , request_(std::move(request))
    , acceptUnverifiedCertificate_(acceptUnverifiedCertificate)
    , attemptDelay_(attemptDelay)
    , known_(std::move(known)) {}

HttpConnection::~HttpConnection() {
    close();
}

void HttpConnection::start() {
    const bool https = url_.scheme() == QLatin1String("https");
    race_ = new ConnectRace(
        url_.host(), quint16(effectivePort(url_)), attemptDelay_,
        [https]() -> QAbstractSocket * {
            if (https) return new QSslSocket;
            return new QTcpSocket;
        },
        this);
    connect(race_, &ConnectRace::connected, this, &HttpConnection::connectedTo);
    connect(race_, &ConnectRace::failed, this,
            [this](QAbstractSocket::SocketError error) { socketFailed(int(error)); });
    race_->start(known_);
}

void HttpConnection::connectedTo(QAbstractSocket *socket) {
    socket_ = socket;
    socket_->setParent(this);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket_, &QAbstractSocket::readyRead, this, &HttpConnection::readAnswer);
    connect(socket_, &QAbstractSocket::disconnected, this, &HttpConnection::peerClosed);
    connect(socket_, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { socketFailed(int(error)); });

    auto *secure = qobject_cast<QSslSocket *>(socket_);
    if (!secure) return sendRequest();
    // The default configuration: the system's roots, the host name checked, TLS 1.2 or later.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    TlsSessionCache::shared().attach(*secure, tls, url_.host(), quint16(effectivePort(url_)),
                                     acceptUnverifiedCertificate_);
    connect(secure, &QSslSocket::sslErrors, this, [this, secure](const QList<QSslError> &) {
        if (acceptUnverifiedCertificate_) secure->ignoreSslErrors();
    });
    connect(secure, &QSslSocket::encrypted, this, &HttpConnection::sendRequest);
    // The race connected to an address: the name checked, and sent to the server, is the host's.
    secure->setPeerVerifyName(url_.host());
    secure->startClientEncryption();
}

void HttpConnection::cancel() {
    finish(ExchangeFailure::other);
}

void HttpConnection::close() {
    delete race_; // aborts the attempts still trying
    race_ = nullptr;
    if (!socket_) return;
    socket_->disconnect(this);
    socket_->abort();
}

void HttpConnection::sendRequest() {
    if (!finished_) socket_->write(request_);
}

void HttpConnection::readAnswer() {
    if (finished_) return;
    switch (response_.feed(socket_->readAll())) {
    case HttpResponseParser::Progress::complete: return finish(std::nullopt);
    case HttpResponseParser::Progress::failed: return finish(ExchangeFailure::protocol);
    case HttpResponseParser::Progress::needMore: return;
    }
}

// An answer without a length ends with the connection; any other one was cut short.
void HttpConnection::peerClosed() {
    readAnswer();
    if (finished_) return;
    if (response_.finishAtClose() == HttpResponseParser::Progress::complete)
        finish(std::nullopt);
    else
        finish(ExchangeFailure::connection);
}

void HttpConnection::socketFailed(int error) {
    if (finished_) return;
    if (error == QAbstractSocket::RemoteHostClosedError) return peerClosed();
    // The socket's own words say why (refused, not found, which certificate rule); no address query.
    qCDebug(lcService).noquote()
        << QStringLiteral("connection to %1:%2 failed: %3")
               .arg(url_.host(), QString::number(effectivePort(url_)),
                    // Before any address connected there is no socket yet.
                    socket_ ? socket_->errorString()
                            : QStringLiteral("no address took the connection (error %1)").arg(error));
    finish(failureOf(QAbstractSocket::SocketError(error)));
}

void HttpConnection::finish(std::optional<ExchangeFailure> failure) {
    if (finished_) return;
    finished_ = true;
    failure_ = failure;
    // We may be inside one of the socket's own signals: it is closed, and the end reported, from
    // the event loop.
    if (socket_) socket_->disconnect(this);
    QMetaObject::invokeMethod(
        this,
        [this] {
            close();
            emit finished();
        },
        Qt::QueuedConnection);
}

} // namespace nubrela
