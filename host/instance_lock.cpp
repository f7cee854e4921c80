/*
 * Composes and parses the lock file's note of its holder, process id then machine name, one per
 * line; tryTake() writes it once the lock is won.
 */
#include "host/instance_lock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

namespace nubrela::host {

InstanceLock::InstanceLock(QString path)
    : m_path(std::move(path)) {}

QByteArray InstanceLock::holderRecord() {
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

std::optional<InstanceLock::Holder> InstanceLock::holder() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A record is two short lines; anything longer is not one.
    const QList<QByteArray> lines = file.read(512).split('\n');
    bool isNumber = false;
    const qint64 pid = lines.value(0).toLongLong(&isNumber);
    // A file emptied but not yet rewritten gives an empty first line, which is no number, so
    // nobody is named.
    if (!isNumber || pid <= 0) return std::nullopt;
    return Holder{pid, QString::fromUtf8(lines.value(1)).trimmed()};
}

} // namespace nubrela::host
