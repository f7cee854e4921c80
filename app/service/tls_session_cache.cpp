/*
 * Keeps TLS session tickets by address so that a later socket can resume. Attaching puts a kept
 * ticket into the socket's configuration and connects the signals that later store a new ticket or
 * drop the old one. The session table and its counter are shared between threads, so each access
 * to them takes the mutex, while the socket is handled outside it.
 */
#include "app/service/tls_session_cache.h"

#include <QMutexLocker>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>

namespace nubrela {

TlsSessionCache &TlsSessionCache::shared() {
    static TlsSessionCache cache;
    return cache;
}

// Unit.Local with port 443 becomes "unit.local 443", so spellings that differ only in case share
// one entry.
QString TlsSessionCache::addressKey(const QString &host, quint16 port) {
    return host.toLower() + QLatin1Char(' ') + QString::number(port);
}

void TlsSessionCache::attach(QSslSocket &socket, QSslConfiguration tls, const QString &host, quint16 port,
                             bool isConfiguredUnit, const CertificateTrust &trust, PassedCheck passedCheck) {
    if (!isConfiguredUnit) {
        socket.setSslConfiguration(tls);
        return;
    }
    // Without this Qt neither hands out the new session nor takes an old one.
    tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    // The ticket has to go in before the configuration is set on the socket, which takes its own
    // copy.
    if (const QByteArray ticket = ticketFor(host, port, trust); !ticket.isEmpty())
        tls.setSessionTicket(ticket);
    socket.setSslConfiguration(tls);

    QPointer<QSslSocket> guarded(&socket);
    const auto keepNewSession = [this, guarded, host, port, passedCheck = std::move(passedCheck)] {
        // Only a socket whose handshake and certificate passed has a session worth offering again.
        if (!guarded || !guarded->isEncrypted() || !passedCheck) return;
        const std::optional<CertificateCheck> passed = passedCheck();
        if (!passed) return;
        const QByteArray ticket = guarded->sslConfiguration().sessionTicket();
        if (!ticket.isEmpty()) keep(host, port, ticket, *passed);
    };
    // TLS 1.2 hands the session over with the handshake, TLS 1.3 in tickets sent after it.
    QObject::connect(&socket, &QSslSocket::encrypted, &socket, keepNewSession);
    // Several tickets may arrive on one connection; each replaces the one kept before.
    QObject::connect(&socket, &QSslSocket::newSessionTicketReceived, &socket, keepNewSession);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket,
                     [this, host, port](QAbstractSocket::SocketError error) {
                         if (error == QAbstractSocket::SslHandshakeFailedError) forget(host, port);
                     });
}

QByteArray TlsSessionCache::ticketFor(const QString &host, quint16 port,
                                      const CertificateTrust &trust) const {
    const QMutexLocker lock(&m_mutex);
    // An unknown address yields a default entry, whose empty ticket means there is nothing to
    // offer.
    const Entry entry = m_sessions.value(addressKey(host, port));
    // A session accepted under another key than the one pinned now would skip the certificate.
    const bool anyKeyWouldDo = trust.pinnedKey.isEmpty() && trust.pinOnFirstUse;
    // A session accepted under key A is withheld when B is pinned, but offered when nothing is
    // pinned yet and first use may pin. One without an accepted key passes under any trust.
    if (!entry.acceptedKey.isEmpty() && entry.acceptedKey != trust.pinnedKey && !anyKeyWouldDo) return {};
    return entry.ticket;
}

void TlsSessionCache::keep(const QString &host, quint16 port, QByteArray ticket,
                           const CertificateCheck &passed) {
    // The verdict decides which of the two fields is filled: the public key for a pin, otherwise
    // the fingerprint.
    const bool byPin =
        passed.verdict == CertificateVerdict::pinned || passed.verdict == CertificateVerdict::firstUse;
    Entry entry{std::move(ticket), byPin ? passed.presented.publicKeySha256 : QByteArray(),
                byPin ? QByteArray() : passed.presented.fingerprintSha256, 0};
    const QMutexLocker lock(&m_mutex);
    entry.keptAt = ++m_keeps;
    m_sessions.insert(addressKey(host, port), entry);
    if (m_sessions.size() <= kMaxSessions) return;
    // The smallest count was stored longest ago. Storing an address again renews its count; merely
    // offering its ticket does not.
    const auto oldest = std::min_element(m_sessions.begin(), m_sessions.end(),
                                         [](const Entry &a, const Entry &b) { return a.keptAt < b.keptAt; });
    m_sessions.erase(oldest);
}

QByteArray TlsSessionCache::verifiedFingerprint(const QString &host, quint16 port) const {
    const QMutexLocker lock(&m_mutex);
    return m_sessions.value(addressKey(host, port)).verifiedFingerprint;
}

void TlsSessionCache::forget(const QString &host, quint16 port) {
    const QMutexLocker lock(&m_mutex);
    m_sessions.remove(addressKey(host, port));
}

void TlsSessionCache::clear() {
    const QMutexLocker lock(&m_mutex);
    m_sessions.clear();
}

} // namespace nubrela
