#pragma once

#include <QString>

#include <optional>

namespace nubrela::host {

// The lock that makes one copy of a profile the running one. The operating system holds it for
// the process and lets it go when the process ends, however it ends (killed, crashed), so a lock
// left behind never stops a later start: there is no "stale" lock to recognise. The file itself
// stays, readable by its owner only, and names the holder for a copy that cannot reach it.
class InstanceLock {
public:
    enum class Outcome { taken, heldByAnother, unavailable };
    struct Holder {
        qint64 pid = 0;
        QString host;
    };

    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // One attempt, without waiting; once taken, the lock is held until this object goes.
    Outcome tryTake();
    // The process and machine the holder wrote; nullopt when the file names nobody.
    std::optional<Holder> holder() const;
    // Why the last attempt ended unavailable.
    const QString &problem() const { return m_problem; }
    const QString &path() const { return m_path; }

private:
    // The process id and machine name the holder writes into the file.
    static QByteArray holderRecord();

    QString m_path;
    QString m_problem;
    // The open file that carries the lock: a descriptor on POSIX, a handle on Windows.
    qintptr m_handle = -1;
};

} // namespace nubrela::host
