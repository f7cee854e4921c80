#include "host/instance_lock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nubrela::host {

namespace {
constexpr mode_t kOwnerOnly = 0600;

// The whole file becomes the record; a failed write leaves the lock held, only its name unread.
void writeRecord(int fd, const QByteArray &record) {
    if (::ftruncate(fd, 0) != 0) return;
    qsizetype written = 0;
    while (written < record.size()) {
        const ssize_t n =
            ::pwrite(fd, record.constData() + written, size_t(record.size() - written), off_t(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += n;
    }
}
} // namespace

InstanceLock::~InstanceLock() {
    if (m_handle >= 0) ::close(int(m_handle));
}

InstanceLock::Outcome InstanceLock::tryTake() {
    if (m_handle >= 0) return Outcome::taken;
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kOwnerOnly);
    if (fd < 0) {
        m_problem = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::unavailable;
    }
    // A lock file an older release made open to others is closed; one of another owner is not ours.
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 07777) != kOwnerOnly)
        ::fchmod(fd, kOwnerOnly);
    // flock belongs to this open file, not to the process: the kernel drops it with the last
    // descriptor, at exit or at a kill, and a second attempt in one process is refused as well.
    int locked = -1;
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) return Outcome::heldByAnother;
        m_problem = QString::fromLocal8Bit(std::strerror(why));
        return Outcome::unavailable;
    }
    writeRecord(fd, holderRecord());
    m_handle = fd;
    return Outcome::taken;
}

} // namespace nubrela::host
