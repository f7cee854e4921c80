#include "app/service/connection_ahead.h"

#include "app/models/signal_wait.h"
#include "app/service/http_request_text.h"
#include "app/service/network_threads.h"

#include <QAbstractSocket>
#include <QMutex>
#include <QMutexLocker>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <functional>

namespace nubrela::connection_ahead {

namespace {

QString addressKey(const QUrl &url) {
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(effectivePort(url));
}

// The one connection held. The socket lives on the network thread that connected it until it is
// taken; whoever takes it out of here is the only one to touch it.
QMutex heldMutex;
QString heldKey;
QAbstractSocket *heldSocket = nullptr;

// Out of the store, under its lock; null when that socket is no longer the one held.
QAbstractSocket *release(QAbstractSocket *only = nullptr) {
    const QMutexLocker lock(&heldMutex);
    if (!heldSocket || (only && heldSocket != only)) return nullptr;
    QAbstractSocket *socket = heldSocket;
    heldSocket = nullptr;
    heldKey.clear();
    return socket;
}

// On the socket's own thread.
void closeOnItsThread(QAbstractSocket *socket) {
    if (!socket) return;
    QMetaObject::invokeMethod(
        socket,
        [socket] {
            socket->abort();
            delete socket;
        },
        Qt::QueuedConnection);
}

// Runs on the network thread: the socket is held there until taken or its lifetime ends.
void hold(const QString &key, QAbstractSocket *socket, std::chrono::milliseconds lifetime) {
    QAbstractSocket *replaced = nullptr;
    {
        const QMutexLocker lock(&heldMutex);
        replaced = heldSocket;
        heldSocket = socket;
        heldKey = key;
    }
    closeOnItsThread(replaced);
    // The timer stays on this thread whatever becomes of the socket; it only ever compares it.
    auto *expiry = new QTimer;
    expiry->setSingleShot(true);
    QObject::connect(expiry, &QTimer::timeout, [expiry, socket] {
        if (QAbstractSocket *expired = release(socket)) {
            expired->abort();
            delete expired;
        }
        expiry->deleteLater();
    });
    expiry->start(lifetime);
}

QCoro::Task<bool> connectAndHold(QUrl url, std::chrono::milliseconds attemptDelay,
                                 std::chrono::milliseconds lifetime, HostAddressBook known) {
    const bool https = url.scheme() == QLatin1String("https");
    ConnectRace race(url.host(), quint16(effectivePort(url)), attemptDelay, [https]() -> QAbstractSocket * {
        if (https) return new QSslSocket;
        return new QTcpSocket;
    });
    QAbstractSocket *connected = nullptr;
    QObject::connect(&race, &ConnectRace::connected, &race,
                     [&](QAbstractSocket *socket) { connected = socket; });
    race.start(known);
    // A timer's timeout would not do here: its private tag reaches a queued wait as a null pointer.
    co_await waitForSignal(&race, &ConnectRace::ended, lifetime);
    race.disconnect();
    if (!connected) co_return false;
    hold(addressKey(url), connected, lifetime);
    co_return true;
}

} // namespace

QCoro::Task<bool> open(QUrl url, std::chrono::milliseconds attemptDelay, std::chrono::milliseconds lifetime,
                       HostAddressBook known) {
    return onNetworkThread<bool>(
        [url, attemptDelay, lifetime, known] { return connectAndHold(url, attemptDelay, lifetime, known); });
}

QAbstractSocket *take(const QUrl &url) {
    QAbstractSocket *socket = nullptr;
    {
        const QMutexLocker lock(&heldMutex);
        if (!heldSocket || heldKey != addressKey(url)) return nullptr;
        socket = heldSocket;
        heldSocket = nullptr;
        heldKey.clear();
    }
    QThread *here = QThread::currentThread();
    if (socket->thread() != here) {
        // A socket is pushed to another thread from its own; only one is ever held, so no two
        // threads can wait on each other here.
        QMetaObject::invokeMethod(
            socket, [socket, here] { socket->moveToThread(here); }, Qt::BlockingQueuedConnection);
    }
    return socket;
}

} // namespace nubrela::connection_ahead
