#include "app/service/connect_race.h"

#include <QHostInfo>
#include <QNetworkProxy>

namespace nubrela {

ConnectRace::ConnectRace(QString host, quint16 port, std::chrono::milliseconds attemptDelay,
                         SocketFactory makeSocket, QObject *parent)
    : QObject(parent)
    , host_(std::move(host))
    , port_(port)
    , attemptDelay_(attemptDelay)
    , makeSocket_(std::move(makeSocket)) {
    nextAttempt_.setSingleShot(true);
    nextAttempt_.setTimerType(Qt::PreciseTimer);
    connect(&nextAttempt_, &QTimer::timeout, this, &ConnectRace::startNextAttempt);
}

ConnectRace::~ConnectRace() {
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
    for (QAbstractSocket *socket : std::as_const(attempts_)) {
        socket->disconnect(this);
        socket->abort();
    }
}

void ConnectRace::start(const HostAddressBook &known) {
    const auto listed = known.constFind(host_.toLower());
    if (listed != known.constEnd()) return race(*listed);
    QHostAddress literal;
    if (literal.setAddress(host_)) return race({literal});
    lookupId_ = QHostInfo::lookupHost(host_, this, &ConnectRace::resolved);
}

QList<QHostAddress> ConnectRace::attemptOrder(const QList<QHostAddress> &addresses) {
    if (addresses.isEmpty()) return {};
    const auto firstFamily = addresses.constFirst().protocol();
    QList<QHostAddress> first, other;
    for (const QHostAddress &address : addresses)
        (address.protocol() == firstFamily ? first : other).append(address);
    QList<QHostAddress> order;
    for (qsizetype i = 0; i < qMax(first.size(), other.size()); ++i) {
        if (i < first.size()) order.append(first.at(i));
        if (i < other.size()) order.append(other.at(i));
    }
    return order;
}

void ConnectRace::resolved(const QHostInfo &info) {
    lookupId_ = -1;
    race(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>{});
}

void ConnectRace::race(const QList<QHostAddress> &addresses) {
    waiting_ = attemptOrder(addresses);
    if (waiting_.isEmpty()) {
        decided_ = true;
        emit failed(QAbstractSocket::HostNotFoundError);
        return;
    }
    startNextAttempt();
}

void ConnectRace::startNextAttempt() {
    if (decided_ || waiting_.isEmpty()) return;
    const QHostAddress address = waiting_.takeFirst();
    QAbstractSocket *socket = makeSocket_();
    socket->setParent(this);
    // A unit is reached directly; asking for a proxy would cost a lookup for every request.
    socket->setProxy(QNetworkProxy::NoProxy);
    attempts_.append(socket);
    connect(socket, &QAbstractSocket::connected, this, [this, socket] { won(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) { attemptFailed(socket, error); });
    if (!waiting_.isEmpty()) nextAttempt_.start(attemptDelay_);
    socket->connectToHost(address, port_);
}

void ConnectRace::attemptFailed(QAbstractSocket *socket, QAbstractSocket::SocketError error) {
    if (decided_ || !attempts_.contains(socket)) return;
    lastError_ = error;
    dropAttempt(socket);
    if (!waiting_.isEmpty()) {
        // Nothing is gained by waiting for an address that has already failed.
        nextAttempt_.stop();
        startNextAttempt();
        return;
    }
    if (!attempts_.isEmpty()) return;
    decided_ = true;
    emit failed(lastError_);
}

void ConnectRace::won(QAbstractSocket *socket) {
    if (decided_) return;
    decided_ = true;
    nextAttempt_.stop();
    attempts_.removeOne(socket);
    for (QAbstractSocket *loser : QList(attempts_)) dropAttempt(loser);
    socket->disconnect(this);
    socket->setParent(nullptr);
    emit connected(socket);
}

void ConnectRace::dropAttempt(QAbstractSocket *socket) {
    attempts_.removeOne(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace nubrela
