#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

class QSslConfiguration;
class QSslSocket;

namespace nubrela {

// The TLS session of each configured unit's host and port, kept in memory from one operation to
// the next so that a unit's next request resumes it instead of making a full handshake. Only the
// session ticket is shared; every operation still has its own socket and its own certificate
// decision. A session is kept only from a handshake that passed (verified, or accepted by the
// certificate rule for that very unit) and is offered only to the same host and port again, and
// only where the unit's certificate rule applies. A server that refuses the session answers with a
// full handshake; a handshake that fails drops the session.
class TlsSessionCache {
public:
    // The one cache of the process.
    static TlsSessionCache &shared();

    // Sets tls (with the session last kept for the address, when isConfiguredUnit) on the socket,
    // and has the socket keep its new session once its handshake has passed.
    void attach(QSslSocket &socket, QSslConfiguration tls, const QString &host, quint16 port,
                bool isConfiguredUnit);

    QByteArray ticketFor(const QString &host, quint16 port) const;
    void keep(const QString &host, quint16 port, QByteArray ticket);
    void forget(const QString &host, quint16 port);
    void clear();

    // Enough for every unit an operator watches; beyond it, the oldest go first.
    static constexpr qsizetype kMaxSessions = 1024;

private:
    struct Entry {
        QByteArray ticket;
        quint64 keptAt = 0;
    };
    static QString addressKey(const QString &host, quint16 port);

    mutable QMutex m_mutex; // the background task may poll from its own thread
    QHash<QString, Entry> m_sessions;
    quint64 m_keeps = 0;
};

} // namespace nubrela
