/*
 * Checks an SQLite database from two sides: the file at its path, through stat and a raw read of
 * its first bytes, and the open connection, through the native handle Qt's driver exposes. Both
 * connection checks go through handleOf and do nothing more when it yields null. Device and inode
 * together show whether a path still leads to the same file.
 */
#include "app/platform/sqlite_file_facts.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <sys/stat.h>

#include <array>
#include <cstring>

namespace nubrela::sqlite_file_facts {

std::optional<Identity> identityOf(const QString &path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return Identity{quint64(status.st_dev), quint64(status.st_ino)};
}

sqlite3 *handleOf(const QSqlDatabase &db) {
    // The cast below is valid only for a variant holding exactly this pointer type, so another
    // driver's handle gives null.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool openedReadOnly(const QSqlDatabase &db) {
    sqlite3 *connection = db.isOpen() ? handleOf(db) : nullptr;
    return connection && sqlite3_db_readonly(connection, "main") == 1;
}

bool headerIntact(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    std::array<char, 101> header{};
    if (file.read(header.data(), qint64(header.size())) != qint64(header.size())) return false;
    const auto byte = [&header](std::size_t at) { return static_cast<unsigned char>(header[at]); };
    // Big-endian: bytes 0x10 0x00 give 4096, and 4096 & 4095 is 0, so it is a power of two. The
    // value 1 stands for 65536, too large for two bytes.
    const unsigned pageSize = (byte(16) << 8) | byte(17);
    const bool pageSizeKnown =
        pageSize == 1 || (pageSize >= 512 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0);
    // Byte 100 starts the first page's tree: a table's leaf or interior page.
    return std::memcmp(header.data(), "SQLite format 3", 16) == 0 && pageSizeKnown && byte(18) >= 1 &&
           byte(18) <= 2 && byte(19) >= 1 && byte(19) <= 2 && byte(21) == 64 && byte(22) == 32 &&
           byte(23) == 32 && (byte(100) == 0x0d || byte(100) == 0x05);
}

void leaveLogsOfAMovedFile(const QSqlDatabase &db, const std::optional<Identity> &opened) {
    sqlite3 *connection = db.isOpen() ? handleOf(db) : nullptr;
    // A path without a file gives nullopt, which differs from opened too, so the logs are also
    // kept then.
    if (!connection || !opened || identityOf(db.databaseName()) == opened) return;
    int keep = 1;
    sqlite3_file_control(connection, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
}

} // namespace nubrela::sqlite_file_facts
