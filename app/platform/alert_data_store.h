#pragma once

#include "app/platform/alert_database.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class QThread;

namespace nubrela {

// The per-system alert data (unread lists, signature sets) in the SQLite database, as texts by
// key. Writes go to the database on a thread of their own, one transaction per commit, in the
// order they were asked for; a long list, or a lock another program holds, therefore never holds
// up the interface. Reads answer at once: from the change still on its way, else from the last
// value read or written, else from the database, read once per key.
//
// A change reads back from the moment it is asked for; one that the database refused reads as
// the value before it again, and its reason is logged. A database that could not be opened or
// used, or was opened read-only, is opened again before the next commit or read, so the store
// recovers once the cause is gone. A file found damaged (at the start of a commit, or by a failed
// read or write) is kept aside, and the commit or read at hand fails as unreadable; a fresh file
// takes its place, holding every value this run stored or read and the rows it added. The
// destructor waits for the writes still on their way.
class AlertDataStore {
public:
    explicit AlertDataStore(QString databasePath, int busyTimeoutMs = AlertDatabase::defaultBusyTimeoutMs);
    ~AlertDataStore();
    AlertDataStore(const AlertDataStore &) = delete;
    AlertDataStore &operator=(const AlertDataStore &) = delete;

    const QString &databasePath() const { return m_path; }
    // How the opening went: a database kept aside, or one that cannot be used at all.
    const AlertDatabase::Preparation &preparation() const { return m_preparation; }

    std::optional<QString> readText(const QString &key);
    // nullopt removes the key. True once the change is in the database.
    QCoro::Task<bool> write(QString key, std::optional<QString> value);
    // All the batch's changes in one transaction, on the writing thread.
    QCoro::Task<StoreWriteResult> commit(StoreBatch batch);
    // The stored texts, read on the writing thread.
    QCoro::Task<StoreReadResult> readTexts(QStringList keys);

    // The one-time move from the INI file, on the calling thread, before any other use.
    bool iniMoveDone();
    bool moveFromIni(const QList<QPair<QString, QString>> &entries);

private:
    struct Pending {
        quint64 sequence = 0;
        std::optional<QString> value;
    };
    class Writer;

    std::optional<QString> readThrough(const QString &key);
    void written(const StoreBatch &batch, quint64 sequence, bool ok);

    QString m_path;
    int m_busyTimeoutMs;
    AlertDatabase::Preparation m_preparation;
    std::unique_ptr<AlertDatabase> m_reader; // the constructing thread's connection
    QThread *m_readerThread = nullptr;
    std::shared_ptr<std::atomic<int>> m_openings; // bumped whenever the writer opens the file again
    int m_readerOpening = 0;
    std::unique_ptr<QThread> m_writerThread;
    std::unique_ptr<Writer> m_writer; // lives on m_writerThread

    QMutex m_mutex; // guards the two maps and the sequence, never held across database work
    QHash<QString, std::optional<QString>> m_known; // values as stored
    QHash<QString, Pending> m_pending;              // the latest change asked for, per key
    quint64 m_sequence = 0;
};

} // namespace nubrela
