/*
 * Finds a host's addresses, then runs overlapping connection attempts until one connects or all
 * have failed. The address book, a literal and the resolver all lead into race(), which orders the
 * addresses and starts the first attempt. After that, the timer or a failed attempt starts the
 * next one. Once m_decided is set, later timeouts and socket signals change nothing.
 */
#include "app/service/connect_race.h"

#include <QHostInfo>
#include <QNetworkProxy>
#include <QPointer>

namespace nubrela {

ConnectRace::ConnectRace(QString host, quint16 port, std::chrono::milliseconds attemptDelay,
                         SocketFactory makeSocket, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_port(port)
    , m_attemptDelay(attemptDelay)
    , m_makeSocket(std::move(makeSocket)) {
    m_nextAttempt.setSingleShot(true);
    m_nextAttempt.setTimerType(Qt::PreciseTimer);
    connect(&m_nextAttempt, &QTimer::timeout, this, &ConnectRace::startNextAttempt);
}

// Disconnecting first keeps signals raised by abort() from reaching a race that is being
// destroyed. The sockets are its children, so QObject's destructor deletes them.
ConnectRace::~ConnectRace() {
    if (m_lookupId >= 0) QHostInfo::abortHostLookup(m_lookupId);
    for (QAbstractSocket *socket : std::as_const(m_attempts)) {
        socket->disconnect(this);
        socket->abort();
    }
}

void ConnectRace::start(const HostAddressBook &known) {
    const auto listed = known.constFind(m_host.toLower());
    // A listed host never reaches the resolver: an empty list in the book fails as host not found.
    if (listed != known.constEnd()) return race(*listed);
    QHostAddress literal;
    if (literal.setAddress(m_host)) return race({literal});
    m_lookupId = QHostInfo::lookupHost(m_host, this, &ConnectRace::resolved);
}

QList<QHostAddress> ConnectRace::attemptOrder(const QList<QHostAddress> &addresses) {
    if (addresses.isEmpty()) return {};
    const auto firstFamily = addresses.constFirst().protocol();
    QList<QHostAddress> first, other;
    for (const QHostAddress &address : addresses)
        (address.protocol() == firstFamily ? first : other).append(address);
    QList<QHostAddress> order;
    // The longer family's remainder follows once the shorter runs out: A1, A2, A3, B1 becomes A1,
    // B1, A2, A3.
    for (qsizetype i = 0; i < qMax(first.size(), other.size()); ++i) {
        if (i < first.size()) order.append(first.at(i));
        if (i < other.size()) order.append(other.at(i));
    }
    return order;
}

// A receiver of the outcome may delete the race (the connection closing on a failure): `ended`
// goes out only if the race is still there.
template <class Outcome> void ConnectRace::emitThenEnded(Outcome outcome) {
    const QPointer<ConnectRace> self(this);
    outcome();
    if (self) Q_EMIT ended();
}

void ConnectRace::resolved(const QHostInfo &info) {
    m_lookupId = -1;
    race(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>{});
}

void ConnectRace::race(const QList<QHostAddress> &addresses) {
    m_waiting = attemptOrder(addresses);
    if (m_waiting.isEmpty()) {
        // With a book entry or literal this runs inside start(), so receivers must be connected
        // before calling it.
        m_decided = true;
        emitThenEnded([this] { Q_EMIT failed(QAbstractSocket::HostNotFoundError); });
        return;
    }
    startNextAttempt();
}

void ConnectRace::startNextAttempt() {
    if (m_decided || m_waiting.isEmpty()) return;
    const QHostAddress address = m_waiting.takeFirst();
    QAbstractSocket *socket = m_makeSocket();
    socket->setParent(this);
    // A unit is reached directly; asking for a proxy would cost a lookup for every request.
    socket->setProxy(QNetworkProxy::NoProxy);
    m_attempts.append(socket);
    connect(socket, &QAbstractSocket::connected, this, [this, socket] { won(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) { attemptFailed(socket, error); });
    // Armed before connecting, so a failure reported from within connectToHost() can already stop
    // it and move on.
    if (!m_waiting.isEmpty()) m_nextAttempt.start(m_attemptDelay);
    socket->connectToHost(address, m_port);
}

void ConnectRace::attemptFailed(QAbstractSocket *socket, QAbstractSocket::SocketError error) {
    if (m_decided || !m_attempts.contains(socket)) return;
    m_lastError = error;
    dropAttempt(socket);
    if (!m_waiting.isEmpty()) {
        // Nothing is gained by waiting for an address that has already failed.
        m_nextAttempt.stop();
        startNextAttempt();
        return;
    }
    // Earlier attempts may still connect; failure is reported only when the last one ends, with
    // that one's error.
    if (!m_attempts.isEmpty()) return;
    m_decided = true;
    emitThenEnded([this] { Q_EMIT failed(m_lastError); });
}

void ConnectRace::won(QAbstractSocket *socket) {
    if (m_decided) return;
    m_decided = true;
    m_nextAttempt.stop();
    // The winner leaves the list first, or the loop would abort it too. The loop walks a copy
    // because dropAttempt() changes m_attempts.
    m_attempts.removeOne(socket);
    for (QAbstractSocket *loser : QList(m_attempts)) dropAttempt(loser);
    socket->disconnect(this);
    // Without this, deleting the race would delete the socket it has just handed over.
    socket->setParent(nullptr);
    emitThenEnded([this, socket] { Q_EMIT connected(socket); });
}

void ConnectRace::dropAttempt(QAbstractSocket *socket) {
    m_attempts.removeOne(socket);
    socket->disconnect(this);
    socket->abort();
    // Deletion is deferred because attemptFailed() gets here from the socket's own signal.
    socket->deleteLater();
}

} // namespace nubrela
