#include "host/instance_lock.h"

#include <windows.h>

namespace nubrela::host {

namespace {
// The lock covers one byte far past the record, so that a later copy can still read who holds it
// (a locked range cannot be read by anyone else on Windows).
constexpr DWORD kLockedOffsetHigh = 0x7fffffff;

HANDLE handleOf(qintptr value) {
    return reinterpret_cast<HANDLE>(value);
}

QString errorText(DWORD code) {
    return QStringLiteral("Windows error %1").arg(code);
}
} // namespace

InstanceLock::~InstanceLock() {
    if (m_handle != -1) CloseHandle(handleOf(m_handle));
}

InstanceLock::Outcome InstanceLock::tryTake() {
    if (m_handle != -1) return Outcome::taken;
    // The file lives in the user's own profile folder, which only the user can open.
    const HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(m_path.utf16()), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_problem = errorText(GetLastError());
        return Outcome::unavailable;
    }
    // Windows lets go of the locks of a process when it ends, however it ends.
    OVERLAPPED at{};
    at.OffsetHigh = kLockedOffsetHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD why = GetLastError();
        CloseHandle(file);
        if (why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING) return Outcome::heldByAnother;
        m_problem = errorText(why);
        return Outcome::unavailable;
    }
    const QByteArray record = holderRecord();
    DWORD written = 0;
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && SetEndOfFile(file))
        WriteFile(file, record.constData(), DWORD(record.size()), &written, nullptr);
    m_handle = reinterpret_cast<qintptr>(file);
    return Outcome::taken;
}

} // namespace nubrela::host
