#include "host/single_instance.h"

#include "app/models/log_categories.h"
#include "app/platform/owner_only.h"
#include "host/instance_names.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace nubrela::host {

namespace {
constexpr auto kRaiseMessage = "raise\n";
constexpr int kConnectWaitMs = 500;
} // namespace

SingleInstance::SingleInstance(Durations durations, QObject *parent)
    : QObject(parent)
    , m_durations(durations) {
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

bool SingleInstance::askRunningCopyToRaise(const QString &name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    if (!probe.waitForConnected(kConnectWaitMs)) return false;
    probe.write(kRaiseMessage);
    probe.waitForBytesWritten(kConnectWaitMs);
    probe.disconnectFromServer();
    return true;
}

void SingleInstance::listen(const QString &name) {
    // Only the lock's holder gets here, so a socket file still there was left by a copy that
    // died. Should listening fail, this copy still runs; a later one then finds the lock and ends.
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name))
        qCWarning(lcHost).noquote() << "a second copy will not find this one:" << m_server.errorString();
}

SingleInstance::Claim SingleInstance::claim(const QString &profileName, const QString &dataFolder) {
    InstanceNames names = instanceNames();
    // The standard profile keeps the names it always had, so an older copy still running is found.
    if (!profileName.isEmpty()) {
        names.lockFile += QLatin1Char('-') + profileName;
        names.serverName += QLatin1Char('-') + profileName;
    }
    const QString &name = names.serverName;
    // An older release locked in the runtime folder only: one still running answers here.
    if (!dataFolder.isEmpty() && askRunningCopyToRaise(name)) return Claim::raisedRunningOne;
    if (!dataFolder.isEmpty()) {
        owner_only::makeFolder(dataFolder);
        names.lockFile = QDir(dataFolder).filePath(QString::fromLatin1(lockFileName));
    }
    m_lock = std::make_unique<InstanceLock>(names.lockFile);
    // The holder may have taken the lock and not listen yet, or may have died a moment ago and
    // left the lock free: both settle within the limit, so the lock is tried again with the socket.
    const QDeadlineTimer deadline(m_durations.instanceReachLimit);
    bool toldHeld = false;
    for (;;) {
        switch (m_lock->tryTake()) {
        case InstanceLock::Outcome::taken:
            qCDebug(lcHost).noquote() << "holding the instance lock" << names.lockFile;
            listen(name);
            return Claim::first;
        case InstanceLock::Outcome::unavailable:
            // An unwritable folder: the socket alone decides.
            qCWarning(lcHost).noquote() << "no lock file can be made in" << QFileInfo(names.lockFile).path()
                                        << "(" << m_lock->problem() << ") - the socket alone decides";
            if (askRunningCopyToRaise(name)) return Claim::raisedRunningOne;
            listen(name);
            return Claim::first;
        case InstanceLock::Outcome::heldByAnother:
            if (askRunningCopyToRaise(name)) return Claim::raisedRunningOne;
            if (!toldHeld)
                qCDebug(lcHost).noquote() << "the instance lock is held by a copy not listening yet";
            toldHeld = true;
            break;
        }
        if (deadline.hasExpired()) break;
        QThread::msleep(quint64(m_durations.instanceRetryInterval.count()));
    }
    m_otherCopy = m_lock->holder();
    const QString who = m_otherCopy
                            ? QStringLiteral("process %1 on %2").arg(m_otherCopy->pid).arg(m_otherCopy->host)
                            : QStringLiteral("process unknown");
    qCCritical(lcHost).noquote()
        << QStringLiteral(
               "another copy of this profile runs (%1, lock %2) and cannot be reached from this session, "
               "perhaps another login of the same home; two copies would write one alert database, so "
               "this one ends")
               .arg(who, names.lockFile);
    return Claim::runningElsewhere;
}

} // namespace nubrela::host
