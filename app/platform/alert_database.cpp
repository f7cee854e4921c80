/*
 * Keeps alert texts by key, and rows of the alert history, in one SQLite file through Qt's SQL
 * classes. The static prepare() has to run first: it checks the file over a short-lived
 * connection, creates or upgrades its tables, and renames an unreadable file aside. An
 * AlertDatabase then opens its own named connection and settles m_usable once, in the constructor;
 * the calls that read or write data test it before they touch the file. Methods look the
 * connection up by m_connectionName each time instead of holding it. Changes run between BEGIN
 * IMMEDIATE and COMMIT, and a failure is classified first and rolled back after.
 */
#include "app/platform/alert_database.h"

#include "app/platform/alert_database_failures.h"
#include "app/platform/alert_history_schema.h"
#include "app/platform/owner_only.h"
#include "app/platform/sqlite_file_facts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QVariant>

#include <sqlite3.h>

#include <cerrno>

namespace nubrela {
namespace {

using namespace alert_database_failures;

// 1: the texts by key and the moves done; 2: the alert history beside them; 3: the history's word
// index keeps the words' beginnings.
constexpr int kLayoutVersion = 3;
// The row in the moves table that marks the INI move as done. Changing this text would make a
// finished move look undone in existing databases.
const QString kIniMove = QStringLiteral("ini");

// Accepts only a to z, 0 to 9 and the underscore, so that a column name can be put into SQL text
// without quoting: "read_at" passes, while "readAt", "a b" and the empty name do not. The limit of
// 128 shuts out lower-case letters and digits of other scripts.
bool isIdentifier(const QString &name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name)
        if (!(c.isLower() && c.unicode() < 128) && c != QLatin1Char('_') &&
            !(c.isDigit() && c.unicode() < 128))
            return false;
    return true;
}

// Each connection: write-ahead log, so that the reader on the interface thread never waits for a
// write under way; and a sync of the log at every commit, so that a write reported as stored
// survives a power cut as the INI file's writes do. A lock held by another connection is waited
// for rather than failed at once.
bool configure(QSqlDatabase &db, QSqlError *failure) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next()) {
        *failure = query.lastError();
        return false;
    }
    // SQLite does not report an error when it cannot change the journal mode; it answers with the
    // mode still in force, so the answer itself has to be compared.
    if (query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        *failure = QSqlError(QStringLiteral("the write-ahead log could not be switched on"));
        return false;
    }
    // Unlike the write-ahead log, which the file remembers, this setting lasts only as long as the
    // connection, so every new connection has to set it again.
    if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        *failure = query.lastError();
        return false;
    }
    return true;
}

// Decides what prepare() does next: usable ends it well, unreadable has the file renamed aside and
// a fresh one tried, and failed leaves the file where it is, since a lock or a full disk says
// nothing against its contents.
enum class Check { usable, unreadable, failed };

struct CheckResult {
    Check check = Check::failed;
    QString problem;
    // Read only when check is not usable; a usable result still carries this default.
    StoreFailure failure = StoreFailure::unreadable;
};

CheckResult unreadable(QString problem) {
    return CheckResult{Check::unreadable, std::move(problem), StoreFailure::unreadable};
}

// Looks before it changes anything, so that a file kept aside is kept as it was found.
CheckResult checkOrCreate(QSqlDatabase &db) {
    // Has to run straight after the failing call, because the system error belongs to the
    // connection's latest failure and another statement could replace it.
    const auto fromError = [&db](const QSqlError &error) {
        return CheckResult{isUnreadable(error) ? Check::unreadable : Check::failed, reasonOf(error),
                           classify(error, systemErrorOf(db), db.databaseName())};
    };
    QSqlQuery query(db);
    // quick_check succeeds as a statement even on a damaged file and reports the damage as rows,
    // so both the call and the text of its first row are tested.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next())
        return fromError(query.lastError());
    if (query.value(0).toString() != QLatin1String("ok"))
        return unreadable(QStringLiteral("damaged: %1").arg(query.value(0).toString()));
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return fromError(query.lastError());
    // A file SQLite has just created reads as 0, and so does a database whose owner never set a
    // version; the count of sqlite_master below tells the two apart.
    const int version = query.value(0).toInt();
    if (version > kLayoutVersion)
        return unreadable(QStringLiteral("layout %1 is not known here").arg(version));
    if (version >= 1) {
        // LIMIT 0 fetches nothing, yet the statement compiles only if the table and the named
        // columns exist, so this checks the layout at no cost in rows.
        if (!query.exec(QStringLiteral("SELECT key, value FROM alert_data LIMIT 0")) ||
            !query.exec(QStringLiteral("SELECT name FROM moves LIMIT 0")))
            return unreadable(QStringLiteral("tables missing: %1").arg(reasonOf(query.lastError())));
        if (version >= 2 && !alert_history_schema::present(db))
            return unreadable(QStringLiteral("the alert history's table is missing"));
        // A database already at today's layout leaves here before any statement that writes.
        if (version == kLayoutVersion) return CheckResult{Check::usable, {}};
    } else {
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
            return fromError(query.lastError());
        if (query.value(0).toInt() != 0) return unreadable(QStringLiteral("a database of another kind"));
    }
    query.finish(); // the journal mode changes only outside a read
    QSqlError error;
    if (!configure(db, &error)) return fromError(error);
    // A database of layout 1 keeps its texts as they are and gains the history; one of layout 2
    // keeps its history and gets today's word index over it; a new one gets everything.
    const bool withWordIndex = alert_history_schema::fullTextSearchCompiledIn(db);
    // The steps depend on the version found: 0 gets both tables and the history, 1 gets the
    // history alone, and 2 gets only the word index rebuilt. Each path ends by setting the version
    // to 3.
    QStringList statements;
    if (version == 0)
        statements << QStringLiteral(
                          "CREATE TABLE alert_data (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)")
                   << QStringLiteral("CREATE TABLE moves (name TEXT PRIMARY KEY NOT NULL)");
    if (version < 2)
        statements << alert_history_schema::creationStatements(withWordIndex);
    else
        statements << alert_history_schema::wordIndexRebuildStatements(withWordIndex);
    statements << QStringLiteral("PRAGMA user_version=%1").arg(kLayoutVersion);
    // The version number is part of the transaction too, so a failure halfway takes it back along
    // with the tables, and the next start finds the old layout and tries again.
    bool done = query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (qsizetype i = 0; done && i < statements.size(); ++i) done = query.exec(statements[i]);
    done = done && query.exec(QStringLiteral("COMMIT"));
    if (done) return CheckResult{Check::usable, {}};
    // Both the error and the system's code are taken before the ROLLBACK, which runs on the same
    // query and connection and would overwrite them.
    const QSqlError failure = query.lastError();
    const StoreFailure why = classify(failure, systemErrorOf(db), db.databaseName());
    query.exec(QStringLiteral("ROLLBACK"));
    return CheckResult{Check::failed, reasonOf(failure), why};
}

CheckResult checkFile(const QString &path) {
    // The address of the path argument keeps the name apart from that of another check running at
    // the same time.
    const QString name = QStringLiteral("nubrela-alert-check-%1").arg(quintptr(&path));
    CheckResult result;
    {
        // The inner block ends the life of db before removeDatabase, which requires that no
        // QSqlDatabase object still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            const QSqlError error = db.lastError();
            // There is no open connection to ask for a system error, so 0 is passed and classify
            // falls back on the state of the path where SQLite's code is too general.
            result = CheckResult{isUnreadable(error) ? Check::unreadable : Check::failed, reasonOf(error),
                                 classify(error, 0, path)};
        } else
            result = checkOrCreate(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// The file keeps its log beside it under the new name, so that the copy kept aside is whole.
QString keepAside(const QString &path) {
    // The first copy of x becomes x.unreadable. If that name is taken, the time and a counter are
    // added, starting at 1 and rising until a free name is found, so earlier copies are not
    // overwritten.
    QString target = path + QStringLiteral(".unreadable");
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1.unreadable-%2-%3")
                     .arg(path, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))
                     .arg(n);
    // An empty result tells prepare() that the file is still in its place, so that it does not go
    // on to create a new one there.
    if (!QFile::rename(path, target)) return {};
    // SQLite finds a log by the database's name plus "-wal", so the log needs the matching new
    // name to stay with its copy. Left behind, it would lie beside the fresh database.
    if (QFileInfo::exists(path + QStringLiteral("-wal")))
        QFile::rename(path + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
    // The -shm file is only an index into the log, which SQLite builds again from the log when
    // needed.
    QFile::remove(path + QStringLiteral("-shm"));
    owner_only::tightenFile(target);
    owner_only::tightenFile(target + QStringLiteral("-wal"));
    return target;
}

} // namespace

const QStringList &AlertDatabase::rowTables() {
    // Tables that take rows in a batch join this list as the layout gains them.
    static const QStringList tables{QString::fromLatin1(alert_history_schema::table),
                                    QString::fromLatin1(alert_history_schema::reads)};
    return tables;
}

void AlertDatabase::tightenFiles(const QString &path) {
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        owner_only::tightenFile(path + suffix);
    const QFileInfo file(path);
    // The pattern matches the plain and the numbered copies as well as their logs, since all of
    // these names begin with the file's name and ".unreadable".
    const QStringList kept =
        QDir(file.absolutePath()).entryList({file.fileName() + QStringLiteral(".unreadable*")}, QDir::Files);
    for (const QString &name : kept) owner_only::tightenFile(QDir(file.absolutePath()).filePath(name));
}

AlertDatabase::Preparation AlertDatabase::prepare(const QString &path) {
    owner_only::makeFolder(QFileInfo(path).absolutePath());
    // SQLite gives its log files the mode of the database file, so that one decides for all three.
    if (!QFileInfo(path).isDir()) owner_only::createFile(path);
    tightenFiles(path);
    Preparation preparation;
    // At most one file is set aside per call. An unreadable file is renamed on the first pass and
    // its empty successor is checked on the second; if that fails as well, both reasons are
    // joined, as in "damaged: ...; then ...".
    for (int attempt = 0; attempt < 2; ++attempt) {
        const CheckResult result = checkFile(path);
        if (result.check == Check::usable) {
            preparation.ok = true;
            // Repeated because the check has opened the database since the first call, and SQLite
            // may have made log files beside it.
            tightenFiles(path);
            return preparation;
        }
        if (result.check == Check::failed || !preparation.keptAsidePath.isEmpty()) {
            preparation.problem = preparation.keptAsidePath.isEmpty()
                                      ? result.problem
                                      : preparation.problem + QStringLiteral("; then ") + result.problem;
            preparation.failure = result.failure;
            return preparation;
        }
        // Stays set when the second pass succeeds, so a result can be ok and still carry a problem
        // and keptAsidePath. Callers must not take a non-empty problem for a failure.
        preparation.problem = result.problem;
        preparation.keptAsidePath = keepAside(path);
        if (preparation.keptAsidePath.isEmpty()) {
            preparation.problem += QStringLiteral("; it could not be renamed");
            preparation.failure = StoreFailure::unreadable;
            return preparation;
        }
        owner_only::createFile(path);
    }
    return preparation;
}

AlertDatabase::AlertDatabase(const QString &path, const QString &connectionName, int busyTimeoutMs)
    : m_path(path)
    , m_connectionName(connectionName) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    // Connect options take effect when the connection opens, so they have to be set before open().
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    QSqlError failure;
    if (QFileInfo(path).isDir() || !QFileInfo::exists(path)) {
        // SQLite would make a new empty file where the prepared one went missing.
        m_error = QStringLiteral("no database file at %1").arg(path);
        m_openFailure = diagnosePath(path);
    } else if (!db.open()) {
        m_error = reasonOf(db.lastError());
        m_openFailure = classify(db.lastError(), 0, path);
    } else if (sqlite_file_facts::openedReadOnly(db)) {
        // SQLite may open a file read-only when it may not write to it. Such a connection counts
        // as unusable altogether, so read() refuses too.
        m_error = QStringLiteral("the file can be read but not written");
        m_openFailure = StoreFailure::noPermission;
    } else if (!configure(db, &failure)) {
        m_error = reasonOf(failure);
        m_openFailure = classify(failure, systemErrorOf(db), path);
    } else {
        m_usable = true;
    }
    // Taken even when a later step made the connection unusable, since the destructor needs it for
    // any connection that was open.
    if (db.isOpen()) m_identity = sqlite_file_facts::identityOf(path);
}

AlertDatabase::~AlertDatabase() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        // Must come before close(): closing the last connection makes SQLite fold the log into the
        // database and delete it by name, and that name may by now belong to another file.
        sqlite_file_facts::leaveLogsOfAMovedFile(db, m_identity);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool AlertDatabase::exec(const QString &statement) {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    return query.exec(statement);
}

AlertDatabase::FileState AlertDatabase::fileState() const {
    // Tested before the header, because the header is read from the path and would describe the
    // wrong file after a replacement. A database that was never opened has no identity and also
    // counts as replaced.
    if (!m_identity || sqlite_file_facts::identityOf(m_path) != m_identity) return FileState::replaced;
    return sqlite_file_facts::headerIntact(m_path) ? FileState::intact : FileState::damaged;
}

std::optional<QString> AlertDatabase::read(const QString &key, bool *failed, StoreFailure *failure) {
    // Both outputs are set before the first return, so a caller can tell an absent key (nullopt,
    // failed false) from a failed read (nullopt, failed true). Either pointer may be null.
    if (failed) *failed = !m_usable;
    if (failure) *failure = m_usable ? StoreFailure::none : m_openFailure;
    if (!m_usable) return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT value FROM alert_data WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec()) {
        if (failed) *failed = true;
        if (failure)
            *failure = classify(query.lastError(),
                                systemErrorOf(QSqlDatabase::database(m_connectionName, false)), m_path);
        return std::nullopt;
    }
    if (!query.next()) return std::nullopt;
    return query.value(0).toString();
}

bool AlertDatabase::write(const QString &key, const std::optional<QString> &value) {
    StoreBatch batch;
    // A batch of one key, so a single write gets the same lock, rollback and checks as a full
    // commit; only the reason for a failure is dropped.
    batch.keys.append({key, value});
    return commit(batch).ok();
}

StoreWriteResult AlertDatabase::failedWith(const QSqlError &error) {
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // Classified before the ROLLBACK, which would replace the connection's system error. When
    // BEGIN itself failed, no transaction is open and the ROLLBACK changes nothing.
    const StoreFailure failure = classify(error, systemErrorOf(db), m_path);
    exec(QStringLiteral("ROLLBACK"));
    return StoreWriteResult::failed(failure, reasonOf(error));
}

StoreWriteResult AlertDatabase::commit(const StoreBatch &batch) {
    if (!m_usable) return StoreWriteResult::failed(m_openFailure, m_error);
    // All rows are checked before BEGIN, so a refused batch has changed nothing, its keys
    // included. Names need this check because SQL placeholders can stand for values but not for
    // tables or columns.
    for (const StoreBatch::Row &row : batch.rows) {
        bool known = rowTables().contains(row.table) && !row.columns.isEmpty();
        for (const auto &column : row.columns) known = known && isIdentifier(column.first);
        if (!known)
            return StoreWriteResult::failed(StoreFailure::other,
                                            QStringLiteral("no table \"%1\" for these rows").arg(row.table));
    }
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // IMMEDIATE takes the write lock here, so waiting for another writer, up to the busy timeout,
    // happens before any change and not halfway through the batch.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) return failedWith(query.lastError());
    for (const StoreBatch::KeyChange &change : batch.keys) {
        if (change.value) {
            // Changes run in the batch's order, so if a key appears twice the later one stands.
            query.prepare(QStringLiteral("INSERT INTO alert_data (key, value) VALUES (?, ?) "
                                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
            query.addBindValue(change.key);
            query.addBindValue(*change.value);
        } else {
            // Removing a key that is not there succeeds and changes nothing.
            query.prepare(QStringLiteral("DELETE FROM alert_data WHERE key = ?"));
            query.addBindValue(change.key);
        }
        if (!query.exec()) return failedWith(query.lastError());
    }
    for (const StoreBatch::Row &row : batch.rows) {
        // Names and marks grow together: columns a and b give "(a,b) VALUES (?,?)". The values are
        // bound in the same order afterwards, which is what pairs each with its column.
        QStringList names;
        QStringList marks;
        for (const auto &column : row.columns) {
            names.append(column.first);
            marks.append(QStringLiteral("?"));
        }
        // Table and column names were checked against this layout above; values are bound.
        query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(row.table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (const auto &column : row.columns) query.addBindValue(column.second);
        if (!query.exec()) return failedWith(query.lastError());
    }
    // A COMMIT that fails can leave the transaction open; the ROLLBACK in failedWith ends it, so
    // that the next BEGIN on this connection can work.
    if (!query.exec(QStringLiteral("COMMIT"))) return failedWith(query.lastError());
    return StoreWriteResult{};
}

bool AlertDatabase::iniMoveDone() {
    if (!m_usable) return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("SELECT 1 FROM moves WHERE name = ?"));
    query.addBindValue(kIniMove);
    // A failed query answers false just like a missing mark, so false does not prove that the move
    // is still to be done.
    return query.exec() && query.next();
}

bool AlertDatabase::moveFromIni(const QList<QPair<QString, QString>> &entries) {
    if (!m_usable) return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) return false;
    // Prepared once and run again for each entry. OR IGNORE keeps the row already present, so if
    // the entries repeat a key the first one stands, the opposite of commit().
    bool ok = query.prepare(QStringLiteral("INSERT OR IGNORE INTO alert_data (key, value) VALUES (?, ?)"));
    for (qsizetype i = 0; ok && i < entries.size(); ++i) {
        query.bindValue(0, entries[i].first);
        query.bindValue(1, entries[i].second);
        ok = query.exec();
    }
    // The mark shares the transaction with the entries, so an interrupted move leaves neither. An
    // empty list still sets the mark.
    ok = ok && query.prepare(QStringLiteral("INSERT OR IGNORE INTO moves (name) VALUES (?)"));
    if (ok) {
        query.addBindValue(kIniMove);
        ok = query.exec() && query.exec(QStringLiteral("COMMIT"));
    }
    if (!ok) exec(QStringLiteral("ROLLBACK"));
    return ok;
}

} // namespace nubrela
