/*
 * Turns a failed SQLite call into one of the store's failure kinds. classify looks at SQLite's
 * code first, then, for general input and open errors, at the system error that systemErrorOf
 * fetched, and last at the path itself through diagnosePath. Callers should fetch the system error
 * before they run anything else on the connection.
 */
#include "app/platform/alert_database_failures.h"

#include "app/platform/sqlite_file_facts.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QStorageInfo>
#include <QVariant>

#include <sqlite3.h>

#include <cerrno>

namespace nubrela::alert_database_failures {

namespace {

// none means that the number settles nothing, 0 included, and sends classify on to the path.
StoreFailure failureOfSystemError(int error) {
    switch (error) {
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return StoreFailure::diskFull;
    case EACCES:
    case EPERM:
    case EROFS: return StoreFailure::noPermission;
    default: return StoreFailure::none;
    }
}

} // namespace

// SQLite's own codes for a file that is not a database, or a damaged one.
bool isUnreadable(const QSqlError &error) {
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

QString reasonOf(const QSqlError &error) {
    return error.text().trimmed();
}

// The system's own error of the connection's last failed call (disk full, no permission).
int systemErrorOf(const QSqlDatabase &db) {
    sqlite3 *connection = sqlite_file_facts::handleOf(db);
    return connection ? sqlite3_system_errno(connection) : 0;
}

// Where no connection can say why (the file would not open), the place itself tells.
StoreFailure diagnosePath(const QString &path) {
    const QFileInfo file(path);
    if (file.isDir()) return StoreFailure::unreadable;
    // The folder has to be writable as well as the file, because SQLite creates its log files
    // beside the database.
    if (!QFileInfo(file.absolutePath()).isWritable()) return StoreFailure::noPermission;
    if (file.exists() && !(file.isReadable() && file.isWritable())) return StoreFailure::noPermission;
    const QStorageInfo storage(file.absolutePath());
    if (storage.isValid() && storage.isReadOnly()) return StoreFailure::noPermission;
    // Less than 65536 bytes free counts as full.
    if (storage.isValid() && storage.bytesAvailable() < qint64{64} * 1024) return StoreFailure::diskFull;
    return StoreFailure::unreadable;
}

StoreFailure classify(const QSqlError &error, int systemError, const QString &path) {
    // The low byte of an extended code is its primary code: 778, a failed write, gives 778 & 0xff
    // = 10, which is SQLITE_IOERR.
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return StoreFailure::lockedByAnotherProgram;
    case SQLITE_FULL: return StoreFailure::diskFull;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return StoreFailure::noPermission;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return StoreFailure::unreadable;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: {
        const StoreFailure bySystem = failureOfSystemError(systemError);
        return bySystem != StoreFailure::none ? bySystem : diagnosePath(path);
    }
    default: break;
    }
    // An error without a native code did not come from SQLite, such as the one configure() builds
    // when the log mode is refused.
    if (error.nativeErrorCode().isEmpty()) return diagnosePath(path);
    return StoreFailure::other;
}

} // namespace nubrela::alert_database_failures
