#include "app/platform/alert_data_store.h"

#include "app/models/log_categories.h"

#include <QCoro/QCoroFuture>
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
    Writer(QString path, int busyTimeoutMs, std::shared_ptr<std::atomic<int>> openings)
        : m_path(std::move(path))
        , m_busyTimeoutMs(busyTimeoutMs)
        , m_openings(std::move(openings)) {}

    void open() {
        database = std::make_unique<AlertDatabase>(m_path, connectionName("write"), m_busyTimeoutMs);
    }

    // A file that could not be used is prepared and opened again: its cause (a full disk, a
    // folder in its place, a lock) may be gone by now.
    AlertDatabase *usable() {
        if (database && database->isUsable()) return database.get();
        const AlertDatabase::Preparation preparation = AlertDatabase::prepare(m_path);
        // Only a copy kept aside is news here; the failure itself is the commit's one log line.
        if (!preparation.keptAsidePath.isEmpty()) logPreparation(preparation, m_path);
        database.reset();
        open();
        if (!database->isUsable()) return nullptr;
        m_openings->fetch_add(1);
        return database.get();
    }
    StoreFailure openFailure() const { return database ? database->openFailure() : StoreFailure::unreadable; }
    QString openError() const { return database ? database->error() : QStringLiteral("not opened"); }

    std::unique_ptr<AlertDatabase> database;

private:
    QString m_path;
    int m_busyTimeoutMs;
    std::shared_ptr<std::atomic<int>> m_openings;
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
    m_writer = std::make_unique<Writer>(m_path, m_busyTimeoutMs, m_openings);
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
        // The writer got the file going again: this thread's connection follows.
        if (const int opening = m_openings->load(); !m_reader->isUsable() && opening != m_readerOpening) {
            m_readerOpening = opening;
            m_reader.reset();
            m_reader = std::make_unique<AlertDatabase>(m_path, connectionName("read"), m_busyTimeoutMs);
        }
        value = m_reader->read(key, &failed);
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
                std::optional<QString> value = database ? database->read(key, &failed) : std::nullopt;
                if (failed) {
                    result.failed = true;
                    result.failure = database ? StoreFailure::unreadable : writer->openFailure();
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
