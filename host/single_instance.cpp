#include "host/single_instance.h"

#include "app/models/log_categories.h"
#include "host/instance_names.h"

#include <QDir>
#include <QFileInfo>

#include <QLocalSocket>
#include <QThread>

namespace nubrela::host {

namespace {
constexpr auto kRaiseMessage = "raise\n";
constexpr int kConnectWaitMs = 500;
// The copy holding the lock may still be starting; give it this long to begin listening.
constexpr int kConnectAttempts = 10;
} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent) {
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

bool SingleInstance::askRunningCopyToRaise(const QString &name, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(kConnectWaitMs)) {
            probe.write(kRaiseMessage);
            probe.waitForBytesWritten(kConnectWaitMs);
            probe.disconnectFromServer();
            return true;
        }
        if (attempt + 1 < attempts) QThread::msleep(100);
    }
    return false;
}

bool SingleInstance::claim(const QString &profileName, const QString &dataFolder) {
    InstanceNames names = instanceNames();
    // The standard profile keeps the names it always had, so an older copy still running is found.
    if (!profileName.isEmpty()) {
        names.lockFile += QLatin1Char('-') + profileName;
        names.serverName += QLatin1Char('-') + profileName;
    }
    const QString &name = names.serverName;
    // An older release locked in the runtime folder only: one still running answers here.
    if (!dataFolder.isEmpty() && askRunningCopyToRaise(name, 1)) return false;
    if (!dataFolder.isEmpty()) {
        QDir().mkpath(dataFolder);
        names.lockFile = QDir(dataFolder).filePath(QString::fromLatin1(lockFileName));
    }
    // The lock decides who is first, also when two copies start at the same moment; a lock left
    // by a copy that crashed is recognised as stale and taken over.
    m_lock = std::make_unique<QLockFile>(names.lockFile);
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            if (!askRunningCopyToRaise(name, kConnectAttempts)) {
                qint64 pid = 0;
                QString host;
                QString application;
                m_lock->getLockInfo(&pid, &host, &application);
                qCCritical(lcHost).noquote()
                    << QStringLiteral(
                           "another copy of this profile runs (process %1 on %2, lock %3) and cannot be "
                           "reached from this session, perhaps another login of the same home; "
                           "two copies would write one alert database, so this one ends")
                           .arg(pid)
                           .arg(host, names.lockFile);
            }
            return false;
        }
        qCWarning(lcHost) << "no lock file can be made in" << QFileInfo(names.lockFile).path()
                          << "- the socket alone decides";
        // The lock cannot be made at all (an unwritable folder): the socket alone decides.
        if (askRunningCopyToRaise(name, 1)) return false;
    }
    // No other copy: a socket file still there was left by one that crashed. Should listening
    // fail, this copy still runs; a later one then finds the lock and ends.
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name))
        qCWarning(lcHost).noquote() << "a second copy will not find this one:" << m_server.errorString();
    return true;
}

} // namespace nubrela::host
