#include "app/service/http_connection.h"

#include "app/models/log_categories.h"
#include "app/service/certificate_decision.h"
#include "app/service/certificate_verdicts.h"
#include "app/service/connection_ahead.h"
#include "app/service/http_request_text.h"
#include "app/service/system_roots.h"
#include "app/service/tls_session_cache.h"

#include <QCryptographicHash>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

namespace nubrela {

namespace {

// How much of an answer the socket holds before it is read into the parser.
constexpr qint64 kSocketBufferBytes = qint64{64} * 1024;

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

HttpConnection::HttpConnection(QUrl url, QByteArray request, bool isConfiguredUnit, CertificateTrust trust,
                               std::chrono::milliseconds attemptDelay, HostAddressBook known)
    : m_url(std::move(url))
    , m_request(std::move(request))
    , m_isConfiguredUnit(isConfiguredUnit)
    , m_trust(std::move(trust))
    , m_attemptDelay(attemptDelay)
    , m_known(std::move(known)) {}

HttpConnection::~HttpConnection() {
    close();
}

void HttpConnection::start() {
    if (QAbstractSocket *ahead = m_mayTakeConnectionAhead ? connection_ahead::take(m_url) : nullptr) {
        // One the unit has already closed is of no use; a close still on its way is caught later.
        if (ahead->state() == QAbstractSocket::ConnectedState) {
            m_tookConnectionAhead = true;
            return connectedTo(ahead);
        }
        delete ahead;
    }
    const bool https = m_url.scheme() == QLatin1String("https");
    m_race = new ConnectRace(
        m_url.host(), quint16(effectivePort(m_url)), m_attemptDelay,
        [https]() -> QAbstractSocket * {
            if (https) return new QSslSocket;
            return new QTcpSocket;
        },
        this);
    connect(m_race, &ConnectRace::connected, this, &HttpConnection::connectedTo);
    connect(m_race, &ConnectRace::failed, this,
            [this](QAbstractSocket::SocketError error) { socketFailed(int(error)); });
    m_race->start(m_known);
}

void HttpConnection::connectedTo(QAbstractSocket *socket) {
    m_socket = socket;
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // What the peer sent waits in the kernel until it is read, not in a copy of our own.
    m_socket->setReadBufferSize(kSocketBufferBytes);
    connect(m_socket, &QAbstractSocket::readyRead, this, &HttpConnection::readAnswer);
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpConnection::peerClosed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { socketFailed(int(error)); });

    auto *secure = qobject_cast<QSslSocket *>(m_socket);
    if (!secure) return sendRequest();
    // Decided before the session cache hears of the handshake, so that only a session whose
    // certificate passed is ever kept.
    connect(secure, &QSslSocket::sslErrors, this,
            [this, secure](const QList<QSslError> &errors) { handshakeReported(secure, errors); });
    connect(secure, &QSslSocket::encrypted, this, [this, secure] { handshakeDone(secure); });
    // The default configuration: the system's roots, the host name checked, TLS 1.2 or later.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    TlsSessionCache::shared().attach(*secure, tls, m_url.host(), quint16(effectivePort(m_url)),
                                     m_isConfiguredUnit, m_trust, [this] { return passedCheck(); });
    // The race connected to an address: the name checked, and sent to the server, is the host's.
    secure->setPeerVerifyName(m_url.host());
    secure->startClientEncryption();
}

namespace {

// A resumed session brings no chain from the peer, only the certificate the session was made with.
QList<QSslCertificate> peerChainOf(const QSslSocket &secure) {
    QList<QSslCertificate> chain = secure.peerCertificateChain();
    if (chain.isEmpty() && !secure.peerCertificate().isNull()) chain.append(secure.peerCertificate());
    return chain;
}

} // namespace

std::optional<CertificateCheck> HttpConnection::passedCheck() const {
    if (!m_certificateDecided || !acceptsCertificate(m_certificate.verdict)) return std::nullopt;
    return m_certificate;
}

VerdictKey HttpConnection::verdictKey(const QSslCertificate &peer, const SystemRoots &roots) const {
    return {m_url.host(),
            quint16(effectivePort(m_url)),
            m_isConfiguredUnit,
            peer.digest(QCryptographicHash::Sha256),
            m_trust,
            roots.generation()};
}

QList<QSslError> HttpConnection::resumedSessionErrors(const QList<QSslCertificate> &chain,
                                                      const SystemRoots &roots) const {
    if (chain.isEmpty()) return {QSslError(QSslError::NoPeerCertificate)};
    // The pin alone decides for an unverified certificate, and a session's verified certificate was
    // verified when it was kept; only what neither tells is verified against the roots.
    const PresentedCertificate presented = presentedCertificate(chain.first());
    if (!m_trust.pinnedKey.isEmpty() && presented.publicKeySha256 == m_trust.pinnedKey)
        return {QSslError(QSslError::CertificateUntrusted, chain.first())};
    if (presented.fingerprintSha256 ==
        TlsSessionCache::shared().verifiedFingerprint(m_url.host(), quint16(effectivePort(m_url))))
        return {};
    if (roots.verifies(chain, m_url.host())) return {};
    return {QSslError(QSslError::CertificateUntrusted, chain.first())};
}

CertificateCheck HttpConnection::resumedSessionCheck(const QList<QSslCertificate> &chain) const {
    const std::shared_ptr<const SystemRoots> roots = SystemRoots::current();
    const auto judge = [&] {
        return decideCertificate(m_trust, m_isConfiguredUnit, chain, resumedSessionErrors(chain, *roots));
    };
    if (chain.isEmpty()) return judge();
    return CertificateVerdicts::shared().judged(verdictKey(chain.first(), *roots), chain.first().expiryDate(),
                                                judge);
}

void HttpConnection::handshakeReported(QSslSocket *secure, const QList<QSslError> &errors) {
    if (m_finished) return;
    const QList<QSslCertificate> chain = peerChainOf(*secure);
    const CertificateCheck check = decideCertificate(m_trust, m_isConfiguredUnit, chain, errors);
    // What the handshake's own verification found is what a resumed session of it would be judged by.
    if (!chain.isEmpty())
        CertificateVerdicts::shared().keep(verdictKey(chain.first(), *SystemRoots::current()),
                                           chain.first().expiryDate(), check);
    settleCertificate(secure, check);
}

void HttpConnection::settleCertificate(QSslSocket *secure, const CertificateCheck &check) {
    m_certificate = check;
    m_certificateDecided = true;
    if (acceptsCertificate(m_certificate.verdict)) {
        secure->ignoreSslErrors();
        return;
    }
    qCDebug(lcService).noquote() << QStringLiteral("certificate of %1:%2 refused: %3")
                                        .arg(m_url.host(), QString::number(effectivePort(m_url)),
                                             toString(m_certificate.verdict));
    if (m_certificate.verdict == CertificateVerdict::changed) {
        TlsSessionCache::shared().forget(m_url.host(), quint16(effectivePort(m_url)));
        return finish(ExchangeFailure::certificateChanged);
    }
    finish(ExchangeFailure::tls);
}

void HttpConnection::handshakeDone(QSslSocket *secure) {
    if (m_finished) return;
    if (!m_certificateDecided) {
        // A resumed session may skip the library's verification altogether: the chain the session
        // carries is judged here, as a full handshake's would have been, before anything is sent.
        settleCertificate(secure, resumedSessionCheck(peerChainOf(*secure)));
        if (m_finished) return;
    }
    sendRequest();
}

void HttpConnection::cancel() {
    finish(ExchangeFailure::other);
}

void HttpConnection::close() {
    delete m_race; // aborts the attempts still trying
    m_race = nullptr;
    if (!m_socket) return;
    m_socket->disconnect(this);
    m_socket->abort();
}

void HttpConnection::sendRequest() {
    if (!m_finished) m_socket->write(m_request);
}

void HttpConnection::readAnswer() {
    // In pieces straight into the parser: a copy of everything waiting in the socket would be held
    // beside the body.
    if (m_piece.size() != kSocketBufferBytes) m_piece.resize(kSocketBufferBytes);
    while (!m_finished) {
        const qint64 count = m_socket->read(m_piece.data(), kSocketBufferBytes);
        if (count <= 0) return;
        m_answerBegun = true;
        switch (m_response.feed(QByteArrayView(m_piece.constData(), count))) {
        case HttpResponseParser::Progress::complete: return finish(std::nullopt);
        case HttpResponseParser::Progress::failed: return finish(ExchangeFailure::protocol);
        case HttpResponseParser::Progress::needMore: break;
        }
    }
}

// An answer without a length ends with the connection; any other one was cut short.
void HttpConnection::peerClosed() {
    readAnswer();
    if (m_finished) return;
    if (connectAgainAfterStaleConnection()) return;
    if (m_response.finishAtClose() == HttpResponseParser::Progress::complete)
        finish(std::nullopt);
    else
        finish(ExchangeFailure::connection);
}

void HttpConnection::socketFailed(int error) {
    if (m_finished) return;
    if (error == QAbstractSocket::RemoteHostClosedError) return peerClosed();
    if (error == QAbstractSocket::NetworkError && connectAgainAfterStaleConnection()) return;
    // The socket's own words say why (refused, not found, which certificate rule); no address query.
    qCDebug(lcService).noquote()
        << QStringLiteral("connection to %1:%2 failed: %3")
               .arg(m_url.host(), QString::number(effectivePort(m_url)),
                    // Before any address connected there is no socket yet.
                    m_socket ? m_socket->errorString()
                             : QStringLiteral("no address took the connection (error %1)").arg(error));
    finish(failureOf(QAbstractSocket::SocketError(error)));
}

// A connection opened ahead may have been closed by the unit while it waited; the request then
// goes on a connection of its own, as if none had been opened ahead.
bool HttpConnection::connectAgainAfterStaleConnection() {
    if (!m_tookConnectionAhead || m_answerBegun || !m_socket) return false;
    m_tookConnectionAhead = false;
    m_mayTakeConnectionAhead = false;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_certificate = {};
    m_certificateDecided = false;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_finished) start();
        },
        Qt::QueuedConnection);
    return true;
}

void HttpConnection::finish(std::optional<ExchangeFailure> failure) {
    if (m_finished) return;
    m_finished = true;
    m_failure = failure;
    // We may be inside one of the socket's own signals: it is closed, and the end reported, from
    // the event loop.
    if (m_socket) m_socket->disconnect(this);
    QMetaObject::invokeMethod(
        this,
        [this] {
            close();
            Q_EMIT finished();
        },
        Qt::QueuedConnection);
}

} // namespace nubrela
