#include "host/single_instance.h"

#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace nubrela::host {

namespace {
constexpr auto kRaiseMessage = "raise\n";
constexpr int kConnectWaitMs = 500;
} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith("raise")) Q_EMIT raiseRequested();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString SingleInstance::serverName() {
    // The runtime folder is private to the user; the uid keeps names apart where it is shared.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return folder + QStringLiteral("/nubrela-%1.socket").arg(::getuid());
}

bool SingleInstance::claim() {
    const QString name = serverName();
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kConnectWaitMs)) {
        probe.write(kRaiseMessage);
        probe.waitForBytesWritten(kConnectWaitMs);
        probe.disconnectFromServer();
        return false;
    }
    // Nobody answered: a socket file left by a copy that crashed is stale and may go.
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(name);
}

} // namespace nubrela::host
