#pragma once

#include "app/models/certificate_trust.h"
#include "app/service/certificate_check.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

class QSslConfiguration;
class QSslSocket;

namespace nubrela {

// The TLS session of each configured unit's host and port, kept in memory from one operation to
// the next so that a unit's next request resumes it instead of making a full handshake. Only the
// session ticket is shared; every operation still has its own socket and its own certificate
// decision, which a resumed session goes through too. A session is kept only from a handshake
// whose certificate passed (verified, or accepted by the pin of that very unit), and is offered
// only to the same host and port again, where the unit's certificate rule applies, under the pin
// it was accepted with. A server that refuses the session answers with a full handshake; a
// handshake that fails drops the session.
class TlsSessionCache {
public:
    // The one cache of the process.
    static TlsSessionCache &shared();

    // The check a session's certificate passed; nullopt while it has not passed.
    using PassedCheck = std::function<std::optional<CertificateCheck>()>;

    // Sets tls on the socket, with the session last kept for the address when isConfiguredUnit
    // and the trust would accept what that session was accepted with; and has the socket keep its
    // new session once passedCheck says its certificate passed.
    void attach(QSslSocket &socket, QSslConfiguration tls, const QString &host, quint16 port,
                bool isConfiguredUnit, const CertificateTrust &trust, PassedCheck passedCheck);

    // The session to offer under that trust; empty when there is none.
    QByteArray ticketFor(const QString &host, quint16 port, const CertificateTrust &trust = {}) const;
    // passed: what the session's certificate was accepted as; a session kept without one counts
    // as verified by the roots.
    void keep(const QString &host, quint16 port, QByteArray ticket, const CertificateCheck &passed = {});
    // The fingerprint of the certificate the roots verified for the session kept for the address;
    // empty when that session was accepted by a pin, or there is none.
    QByteArray verifiedFingerprint(const QString &host, quint16 port) const;
    void forget(const QString &host, quint16 port);
    void clear();

    // Enough for every unit an operator watches; beyond it, the oldest go first.
    static constexpr qsizetype kMaxSessions = 1024;

private:
    struct Entry {
        QByteArray ticket;
        QByteArray acceptedKey; // the pinned key it was accepted under; empty: verified by the roots
        QByteArray verifiedFingerprint;
        quint64 keptAt = 0;
    };
    static QString addressKey(const QString &host, quint16 port);

    mutable QMutex m_mutex; // the background task may poll from its own thread
    QHash<QString, Entry> m_sessions;
    quint64 m_keeps = 0;
};

} // namespace nubrela
