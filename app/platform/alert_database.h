#pragma once

#include "app/platform/sqlite_file_facts.h"
#include "app/platform/store_batch.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QSqlError;

namespace nubrela {

// One connection to the SQLite file that keeps the per-system alert data: one row per key, the
// key's whole text as its value. A row per key keeps the store's contract exact (the text written
// is the text read back, byte for byte) and makes every write replace one system's list in one
// statement, so its cost follows that list alone and not the number of systems; a row per alert
// would have the store parse and diff each list it is handed, while its caller still writes the
// list whole.
//
// A connection belongs to the thread that made it. Every commit is one transaction: all its keys
// and rows, or none of them.
class AlertDatabase {
public:
    // How long a lock held by another connection or program is waited for before a change fails.
    static constexpr int defaultBusyTimeoutMs = 10'000;

    AlertDatabase(const QString &path, const QString &connectionName,
                  int busyTimeoutMs = defaultBusyTimeoutMs);
    ~AlertDatabase();
    AlertDatabase(const AlertDatabase &) = delete;
    AlertDatabase &operator=(const AlertDatabase &) = delete;

    // False with the reason when the file cannot be used; the other calls then fail.
    bool isUsable() const { return m_usable; }
    const QString &error() const { return m_error; }
    // Why the file could not be opened, when it could not.
    StoreFailure openFailure() const { return m_openFailure; }

    // Whether the file at the path is still the one opened and still starts as a database; cheap
    // enough for every commit.
    enum class FileState { intact, damaged, replaced };
    FileState fileState() const;

    // nullopt for an absent key, and for a read that failed (failed set, and why).
    std::optional<QString> read(const QString &key, bool *failed = nullptr, StoreFailure *failure = nullptr);
    // nullopt removes the key. False when the change did not reach the file.
    bool write(const QString &key, const std::optional<QString> &value);
    // Every key change and row of the batch in one transaction. Rows go only to tables of this
    // database's own layout.
    StoreWriteResult commit(const StoreBatch &batch);

    // The tables a batch may add rows to.
    static const QStringList &rowTables();
    // Gives the database file, its log and its copies kept aside the owner's access alone.
    static void tightenFiles(const QString &path);

    // The one-time move of alert keys from the INI file: whether it has been done, and doing it.
    // The entries go in without replacing a key the database already holds, in one transaction
    // with the mark that the move is done.
    bool iniMoveDone();
    bool moveFromIni(const QList<QPair<QString, QString>> &entries);

    // Makes sure the file at path is a database of ours, creating it when there is none. A file
    // that is not a database, is damaged or holds another layout is renamed aside (keptAsidePath)
    // and a fresh one is made in its place; nothing else is removed.
    struct Preparation {
        bool ok = false;
        QString keptAsidePath;                     // set when an unreadable file was kept aside
        QString problem;                           // why it was kept aside, or why the file cannot be used
        StoreFailure failure = StoreFailure::none; // when not ok
    };
    static Preparation prepare(const QString &path);

private:
    bool exec(const QString &statement);
    StoreWriteResult failedWith(const QSqlError &error);

    QString m_path;
    QString m_connectionName;
    bool m_usable = false;
    QString m_error;
    StoreFailure m_openFailure = StoreFailure::none;
    std::optional<sqlite_file_facts::Identity> m_identity; // the file opened
};

} // namespace nubrela
