#include "app/platform/alert_data_store.h"

#include "app/models/log_categories.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPromise>
#include <QThread>

#include <atomic>

namespace nubrela {
namespace {

QString connectionName(const char *role) {
    static std::atomic<int> opened{0};
    return QStringLiteral("nubrela-alert-data-%1-%2").arg(QLatin1String(role)).arg(++opened);
}

void logPreparation(const AlertDatabase::Preparation &preparation, const QString &path) {
    if (!preparation.keptAsidePath.isEmpty())
        qCWarning(lcPlatform).noquote()
            << "The alert database could not be read (" << preparation.problem << "); it is kept as"
            << preparation.keptAsidePath << "and a new one is started.";
    else if (!preparation.ok)
        qCWarning(lcPlatform).noquote()
            << "The alert database" << path << "cannot be used:" << preparation.problem;
}

} // namespace

// The writing connection's home on its thread; work reaches it as queued calls, in order.
class AlertDataStore::Writer : public QObject {
public:
    Writer(AlertDataStore &store, QString path, int busyTimeoutMs, std::shared_ptr<std::atomic<int>> openings)
        : m_store(store)
        , m_path(std::move(path))
        , m_busyTimeoutMs(busyTimeoutMs)
        , m_openings(std::move(openings)) {}

    void open() {
        database = std::make_unique<AlertDatabase>(m_path, connectionName("write"), m_busyTimeoutMs);
        if (database->isUsable()) m_hadAFile = true;
    }

    // The connection, checked against its file first. A file that could not be used is prepared
    // and opened again: its cause (a full disk, a folder in its place, a read-only mount, a lock)
    // may be gone by now. A file found damaged is kept aside for a fresh one, and this call fails
    // so that the operator hears of it.
    AlertDatabase *usable() {
        m_damage.clear();
        if (database && database->isUsable()) {
            switch (database->fileState()) {
            case AlertDatabase::FileState::intact: return database.get();
            case AlertDatabase::FileState::damaged:
                startAfresh(QStringLiteral("its first page is overwritten"));
                return m_damage.isEmpty() && database->isUsable() ? database.get() : nullptr;
            case AlertDatabase::FileState::replaced: break;
            }
        }
        return reopen();
    }
    StoreFailure openFailure() const {
        if (!m_damage.isEmpty()) return StoreFailure::unreadable;
        return database ? database->openFailure() : StoreFailure::unreadable;
    }
    QString openError() const {
        if (!m_damage.isEmpty()) return m_damage;
        return database ? database->error() : QStringLiteral("not opened");
    }

    // After a failed commit or read: a damaged file makes way for a fresh one, and any other
    // cause but a lock drops the connection, which SQLite would otherwise keep read-only or
    // stuck after the cause has gone.
    void failed(StoreFailure failure, const QString &detail) {
        if (failure == StoreFailure::unreadable)
            startAfresh(detail);
        else if (failure != StoreFailure::lockedByAnotherProgram)
            database.reset();
    }

    void landed(const StoreBatch &batch) {
        // The rows this run added, for a fresh database should this one be damaged; the oldest
        // go first past the limit, as they are the likeliest to be in a copy kept aside whole.
        m_rowsOfThisRun.append(batch.rows);
        if (m_rowsOfThisRun.size() > kRowsKeptForAFreshStart)
            m_rowsOfThisRun.remove(0, m_rowsOfThisRun.size() - kRowsKeptForAFreshStart);
    }

    std::unique_ptr<AlertDatabase> database;

private:
    static constexpr qsizetype kRowsKeptForAFreshStart = 20'000;

    AlertDatabase *reopen() {
        database.reset();
        // A file this run had in use and that is gone now (deleted, or its folder with it) comes
        // back empty from the preparation: it needs what the run holds as much as a damaged one.
        const bool wentMissing = m_hadAFile && !QFileInfo(m_path).isFile();
        const AlertDatabase::Preparation preparation = AlertDatabase::prepare(m_path);
        m_keptAside = preparation.keptAsidePath;
        open();
        if (database->isUsable() && !preparation.keptAsidePath.isEmpty())
            refill(QStringLiteral(
                       "The alert database could not be read (%1); it is kept as %2 and a new one is started")
                       .arg(preparation.problem, preparation.keptAsidePath));
        else if (database->isUsable() && wentMissing)
            refill(QStringLiteral("The alert database at %1 went missing; a new one is started").arg(m_path));
        // Only a copy kept aside is news here; the failure itself is the commit's one log line.
        else if (!preparation.keptAsidePath.isEmpty())
            logPreparation(preparation, m_path);
        if (!database->isUsable()) return nullptr;
        m_openings->fetch_add(1);
        return database.get();
    }

    // The preparation decides whether the file is damaged indeed; only then is it kept aside.
    void startAfresh(const QString &why) {
        reopen();
        if (!m_keptAside.isEmpty())
            m_damage =
                QStringLiteral("the database was damaged (%1); it is kept as %2 and a fresh one is started")
                    .arg(why, m_keptAside);
    }

    // A fresh database in place of one kept aside gets what this run holds: every value stored
    // or read, and the rows added since the start.
    void refill(const QString &why) {
        StoreBatch batch;
        {
            const QMutexLocker lock(&m_store.m_mutex);
            for (auto known = m_store.m_known.cbegin(); known != m_store.m_known.cend(); ++known)
                if (known.value()) batch.set(known.key(), *known.value());
        }
        batch.rows = m_rowsOfThisRun;
        const StoreWriteResult result = database->commit(batch);
        qCWarning(lcPlatform).noquote()
            << why
            << (result.ok()
                    ? QStringLiteral("with the %1 list(s) and %2 history row(s) this run holds.")
                          .arg(batch.keys.size())
                          .arg(batch.rows.size())
                    : QStringLiteral("; what this run holds could not be put in it: %1").arg(result.detail));
    }

    AlertDataStore &m_store;
    QString m_path;
    int m_busyTimeoutMs;
    std::shared_ptr<std::atomic<int>> m_openings;
    QString m_keptAside;     // by the last preparation
    QString m_damage;        // why the last call found the file damaged
    bool m_hadAFile = false; // a connection of this run has had the file in use
    QList<StoreBatch::Row> m_rowsOfThisRun;
};

namespace {

QString failureWords(StoreFailure failure) {
    switch (failure) {
    case StoreFailure::none: return QStringLiteral("stored");
    case StoreFailure::diskFull: return QStringLiteral("disk full");
    case StoreFailure::noPermission: return QStringLiteral("no permission");
    case StoreFailure::lockedByAnotherProgram: return QStringLiteral("locked by another program");
    case StoreFailure::unreadable: return QStringLiteral("database unreadable");
    case StoreFailure::other: break;
    }
    return QStringLiteral("not stored");
}

} // namespace

AlertDataStore::AlertDataStore(QString databasePath, int busyTimeoutMs)
    : m_path(std::move(databasePath))
    , m_busyTimeoutMs(busyTimeoutMs)
    , m_preparation(AlertDatabase::prepare(m_path))
    , m_openings(std::make_shared<std::atomic<int>>(0)) {
    logPreparation(m_preparation, m_path);

    m_reader = std::make_unique<AlertDatabase>(m_path, connectionName("read"), m_busyTimeoutMs);
    m_readerThread = QThread::currentThread();
    m_writerThread = std::make_unique<QThread>();
    m_writerThread->setObjectName(QStringLiteral("alert data writer"));
    m_writer = std::make_unique<Writer>(*this, m_path, m_busyTimeoutMs, m_openings);
    m_writer->moveToThread(m_writerThread.get());
    m_writerThread->start();
    QMetaObject::invokeMethod(
        m_writer.get(), [writer = m_writer.get()] { writer->open(); }, Qt::QueuedConnection);
}

AlertDataStore::~AlertDataStore() {
    // Queued after every write asked for, so those still reach the file.
    QMetaObject::invokeMethod(
        m_writer.get(),
        [writer = m_writer.get()] {
            writer->database.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_writerThread->wait();
}

std::optional<QString> AlertDataStore::readText(const QString &key) {
    {
        const QMutexLocker lock(&m_mutex);
        if (const auto pending = m_pending.constFind(key); pending != m_pending.constEnd())
            return pending->value;
        if (const auto known = m_known.constFind(key); known != m_known.constEnd()) return *known;
    }
    return readThrough(key);
}

std::optional<QString> AlertDataStore::readThrough(const QString &key) {
    bool failed = true;
    std::optional<QString> value;
    if (QThread::currentThread() == m_readerThread) {
        // The writer opened the file again (it may be a fresh one): this thread's connection follows.
        if (const int opening = m_openings->load(); opening != m_readerOpening) {
            m_readerOpening = opening;
            m_reader.reset();
            m_reader = std::make_unique<AlertDatabase>(m_path, connectionName("read"), m_busyTimeoutMs);
        }
        StoreFailure failure = StoreFailure::none;
        value = m_reader->read(key, &failed, &failure);
        // Damage found here is dealt with where the file is written.
        if (failed && failure == StoreFailure::unreadable && m_reader->isUsable())
            QMetaObject::invokeMethod(
                m_writer.get(),
                [writer = m_writer.get()] {
                    writer->failed(StoreFailure::unreadable, QStringLiteral("a read failed"));
                },
                Qt::QueuedConnection);
    } else {
        // A connection serves only its own thread; another caller borrows the writer's.
        QMetaObject::invokeMethod(
            m_writer.get(),
            [&, writer = m_writer.get()] {
                if (AlertDatabase *database = writer->usable()) value = database->read(key, &failed);
            },
            Qt::BlockingQueuedConnection);
    }
    // A failed read is not remembered: the next one tries again.
    if (failed) return std::nullopt;
    const QMutexLocker lock(&m_mutex);
    if (const auto pending = m_pending.constFind(key); pending != m_pending.constEnd()) return pending->value;
    return *m_known.insert(key, m_known.value(key, value));
}

QCoro::Task<bool> AlertDataStore::write(QString key, std::optional<QString> value) {
    StoreBatch batch;
    batch.keys.append({std::move(key), std::move(value)});
    const StoreWriteResult result = co_await commit(std::move(batch));
    co_return result.ok();
}

QCoro::Task<StoreWriteResult> AlertDataStore::commit(StoreBatch batch) {
    quint64 sequence = 0;
    {
        const QMutexLocker lock(&m_mutex);
        sequence = ++m_sequence;
        for (const StoreBatch::KeyChange &change : batch.keys)
            m_pending.insert(change.key, Pending{sequence, change.value});
    }
    auto promise = std::make_shared<QPromise<StoreWriteResult>>();
    QFuture<StoreWriteResult> done = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_writer.get(),
        [this, writer = m_writer.get(), batch = std::move(batch), sequence, promise] {
            AlertDatabase *database = writer->usable();
            const StoreWriteResult result =
                database ? database->commit(batch)
                         : StoreWriteResult::failed(writer->openFailure(), writer->openError());
            if (database && !result.ok()) writer->failed(result.failure, result.detail);
            if (result.ok()) writer->landed(batch);
            if (!result.ok())
                qCWarning(lcPlatform).noquote()
                    << QStringLiteral("alert data: storing %1 key(s) in %2 failed (%3): %4")
                           .arg(batch.keys.size())
                           .arg(m_path, failureWords(result.failure), result.detail);
            written(batch, sequence, result.ok());
            promise->addResult(result);
            promise->finish();
        },
        Qt::QueuedConnection);
    co_return co_await done;
}

QCoro::Task<StoreReadResult> AlertDataStore::readTexts(QStringList keys) {
    auto promise = std::make_shared<QPromise<StoreReadResult>>();
    QFuture<StoreReadResult> done = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_writer.get(),
        [this, writer = m_writer.get(), keys = std::move(keys), promise] {
            StoreReadResult result;
            result.values.reserve(keys.size());
            AlertDatabase *database = writer->usable();
            for (const QString &key : keys) {
                // What a change still on its way will leave is what the key reads as.
                {
                    const QMutexLocker lock(&m_mutex);
                    if (const auto pending = m_pending.constFind(key); pending != m_pending.constEnd()) {
                        result.values.append(pending->value);
                        continue;
                    }
                }
                bool failed = true;
                StoreFailure failure = writer->openFailure();
                std::optional<QString> value =
                    database ? database->read(key, &failed, &failure) : std::nullopt;
                if (failed) {
                    if (database) writer->failed(failure, QStringLiteral("a read failed"));
                    database = nullptr; // the rest of the keys fail alike; the next call opens again
                    result.failed = true;
                    result.failure = failure;
                    result.values.append(std::nullopt);
                    continue;
                }
                const QMutexLocker lock(&m_mutex);
                m_known.insert(key, value);
                result.values.append(std::move(value));
            }
            if (result.failed)
                qCWarning(lcPlatform).noquote()
                    << QStringLiteral("alert data: reading %1 key(s) from %2 failed (%3)")
                           .arg(keys.size())
                           .arg(m_path, failureWords(result.failure));
            promise->addResult(result);
            promise->finish();
        },
        Qt::QueuedConnection);
    co_return co_await done;
}

void AlertDataStore::written(const StoreBatch &batch, quint64 sequence, bool ok) {
    const QMutexLocker lock(&m_mutex);
    for (const StoreBatch::KeyChange &change : batch.keys) {
        // A refused change leaves the stored value as it was, which is what reads give again.
        if (ok) m_known.insert(change.key, change.value);
        const auto pending = m_pending.find(change.key);
        if (pending != m_pending.end() && pending->sequence == sequence) m_pending.erase(pending);
    }
}

bool AlertDataStore::iniMoveDone() {
    return m_reader->iniMoveDone();
}

bool AlertDataStore::moveFromIni(const QList<QPair<QString, QString>> &entries) {
    return m_reader->moveFromIni(entries);
}

} // namespace nubrela
