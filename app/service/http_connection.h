#pragma once

#include "app/models/certificate_trust.h"
#include "app/service/answer_classification.h"
#include "app/service/certificate_check.h"
#include "app/service/certificate_verdicts.h"
#include "app/service/connect_race.h"
#include "app/service/http_response_parser.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <optional>

class QAbstractSocket;
class QSslCertificate;
class QSslError;
class QSslSocket;

namespace nubrela {

class SystemRoots;

// One request on a socket of its own, on the calling thread: connect (and for https the TLS
// handshake), send, read the answer to its end. The socket is closed as soon as the request ends,
// however it ends; finished() is always delivered from the event loop, never from inside a call.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    // isConfiguredUnit: the address is the configured unit's own host and port, the only place
    // where trust (its pin) may accept a certificate that fails verification. The host's
    // addresses race each other, the next one starting attemptDelay after the one before; known
    // gives the addresses of a host name it lists.
    HttpConnection(QUrl url, QByteArray request, bool isConfiguredUnit, CertificateTrust trust,
                   std::chrono::milliseconds attemptDelay, HostAddressBook known = {});
    ~HttpConnection() override;

    // start() then sends the request on the connection opened ahead for this address, if one is held.
    void takeConnectionAhead() { m_mayTakeConnectionAhead = true; }
    void start();
    // Ends the request at once with ExchangeFailure::other; the caller knows why.
    void cancel();
    // Closes the socket without a finished() signal, for an owner that no longer waits.
    void close();

    bool isFinished() const { return m_finished; }
    // Set when the request ended without a whole answer.
    std::optional<ExchangeFailure> failure() const { return m_failure; }
    const HttpResponseParser &response() const { return m_response; }
    // What became of the peer's certificate; verdict none over plain HTTP.
    const CertificateCheck &certificateCheck() const { return m_certificate; }

Q_SIGNALS:
    void finished();

private:
    void connectedTo(QAbstractSocket *socket);
    void sendRequest();
    void handshakeReported(QSslSocket *secure, const QList<QSslError> &errors);
    void handshakeDone(QSslSocket *secure);
    void settleCertificate(QSslSocket *secure, const CertificateCheck &check);
    // What the certificate passed as; nullopt until it passed.
    std::optional<CertificateCheck> passedCheck() const;
    VerdictKey verdictKey(const QSslCertificate &peer, const SystemRoots &roots) const;
    // What verification would find wrong with a resumed session's certificate, without asking
    // the roots where the pin or the session's own earlier verification already tells.
    QList<QSslError> resumedSessionErrors(const QList<QSslCertificate> &chain,
                                          const SystemRoots &roots) const;
    // The decision on a resumed session's certificate: the one already taken on that certificate at
    // this address under this trust, or a new one.
    CertificateCheck resumedSessionCheck(const QList<QSslCertificate> &chain) const;
    void readAnswer();
    void peerClosed();
    void socketFailed(int error);
    void finish(std::optional<ExchangeFailure> failure);
    bool connectAgainAfterStaleConnection();

    QUrl m_url;
    QByteArray m_request;
    bool m_isConfiguredUnit;
    CertificateTrust m_trust;
    CertificateCheck m_certificate;
    bool m_certificateDecided = false;
    std::chrono::milliseconds m_attemptDelay;
    HostAddressBook m_known;
    ConnectRace *m_race = nullptr;
    QAbstractSocket *m_socket = nullptr;
    HttpResponseParser m_response;
    QByteArray m_piece; // what one read from the socket gives
    std::optional<ExchangeFailure> m_failure;
    bool m_finished = false;
    bool m_mayTakeConnectionAhead = false;
    bool m_tookConnectionAhead = false; // and not yet known to be alive
    bool m_answerBegun = false;
};

} // namespace nubrela
