#pragma once

#include <QAbstractSocket>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class QHostInfo;

namespace nubrela {

// Host names (in lower case) with the addresses they stand for, in the order to try them.
using HostAddressBook = QHash<QString, QList<QHostAddress>>;

// Opens one TCP connection to a host as browsers do: its addresses are tried in turn, the two
// families taking turns, each attempt starting a delay after the one before (at once when that one
// fails) while the earlier ones go on trying. The first connected wins and the others are aborted,
// so a black-holed first address costs the delay, not the whole time limit. The sockets come from
// the caller's factory, so a connection that is to be encrypted races with its own socket.
class ConnectRace : public QObject {
    Q_OBJECT
public:
    using SocketFactory = std::function<QAbstractSocket *()>;

    ConnectRace(QString host, quint16 port, std::chrono::milliseconds attemptDelay, SocketFactory makeSocket,
                QObject *parent = nullptr);
    ~ConnectRace() override;

    // From the addresses the book gives for the host, else from an address literal, else from
    // the system resolver.
    void start(const HostAddressBook &known = {});

    // The order attempts go in: the first address's family first, then the families in turn.
    static QList<QHostAddress> attemptOrder(const QList<QHostAddress> &addresses);

Q_SIGNALS:
    // The winner, without a parent: the receiver takes it. At most one of the two is emitted.
    void connected(QAbstractSocket *socket);
    void failed(QAbstractSocket::SocketError error);
    // After either of the two, for a caller that waits for the race to be over.
    void ended();

private:
    template <class Outcome> void emitThenEnded(Outcome outcome);
    void resolved(const QHostInfo &info);
    void race(const QList<QHostAddress> &addresses);
    void startNextAttempt();
    void attemptFailed(QAbstractSocket *socket, QAbstractSocket::SocketError error);
    void won(QAbstractSocket *socket);
    void dropAttempt(QAbstractSocket *socket);

    QString m_host;
    quint16 m_port;
    std::chrono::milliseconds m_attemptDelay;
    SocketFactory m_makeSocket;
    QList<QHostAddress> m_waiting;       // not yet tried, in order
    QList<QAbstractSocket *> m_attempts; // still trying
    QTimer m_nextAttempt;
    int m_lookupId = -1;
    bool m_decided = false;
    QAbstractSocket::SocketError m_lastError = QAbstractSocket::HostNotFoundError;
};

} // namespace nubrela
