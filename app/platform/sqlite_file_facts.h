#pragma once

#include <QString>

#include <optional>

class QSqlDatabase;
struct sqlite3;

namespace nubrela {

// What an SQLite connection and the file under it say about themselves, cheaply enough to be
// asked before every commit or job: whether the connection may write, whether the file at the
// path is still the one it opened, and whether the file still starts as a database.
namespace sqlite_file_facts {

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity &) const = default;
};

// The file at path (not a folder), nullopt when there is none.
std::optional<Identity> identityOf(const QString &path);

sqlite3 *handleOf(const QSqlDatabase &db);
// SQLite opens a file it may not write read-only without saying so, and keeps the connection so
// after the cause has gone: such a connection has to be opened again to write.
bool openedReadOnly(const QSqlDatabase &db);

// The first page's header as SQLite writes it. A file overwritten from the start while a
// connection is open goes unnoticed by that connection, which serves pages from its cache and
// its log; this read of a hundred bytes notices it.
bool headerIntact(const QString &path);

// To be called before a connection closes. The last connection to a database file removes its
// log and shared-memory files by name; when the file has been moved aside meanwhile, those names
// belong to the fresh database now, so this connection leaves them alone.
void leaveLogsOfAMovedFile(const QSqlDatabase &db, const std::optional<Identity> &opened);

} // namespace sqlite_file_facts
} // namespace nubrela
