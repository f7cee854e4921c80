#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace nubrela {

// One connection to the SQLite file that keeps the per-system alert data: one row per key, the
// key's whole text as its value. A row per key keeps the store's contract exact (the text written
// is the text read back, byte for byte) and makes every write replace one system's list in one
// statement, so its cost follows that list alone and not the number of systems; a row per alert
// would have the store parse and diff each list it is handed, while its caller still writes the
// list whole.
//
// A connection belongs to the thread that made it. Every write is its own transaction.
class AlertDatabase {
public:
    AlertDatabase(const QString &path, const QString &connectionName);
    ~AlertDatabase();
    AlertDatabase(const AlertDatabase &) = delete;
    AlertDatabase &operator=(const AlertDatabase &) = delete;

    // False with the reason when the file cannot be used; the other calls then fail.
    bool isUsable() const { return m_usable; }
    const QString &error() const { return m_error; }

    // nullopt for an absent key, and for a read that failed (failed set).
    std::optional<QString> read(const QString &key, bool *failed = nullptr);
    // nullopt removes the key. False when the change did not reach the file.
    bool write(const QString &key, const std::optional<QString> &value);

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
        QString keptAsidePath; // set when an unreadable file was kept aside
        QString problem;       // why it was kept aside, or why the file cannot be used
    };
    static Preparation prepare(const QString &path);

private:
    bool exec(const QString &statement);

    QString m_connectionName;
    bool m_usable = false;
    QString m_error;
};

} // namespace nubrela
