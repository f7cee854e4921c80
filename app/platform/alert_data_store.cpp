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

} // namespace

// The writing connection's home on its thread; work reaches it as queued calls, in order.
class AlertDataStore::Writer : public QObject {
public:
    std::unique_ptr<AlertDatabase> database;
};

AlertDataStore::AlertDataStore(QString databasePath)
    : m_path(std::move(databasePath))
    , m_preparation(AlertDatabase::prepare(m_path)) {
    if (!m_preparation.keptAsidePath.isEmpty())
        qCWarning(lcPlatform).noquote()
            << "The alert database could not be read (" << m_preparation.problem << "); it is kept as"
            << m_preparation.keptAsidePath << "and a new one is started.";
    else if (!m_preparation.ok)
        qCWarning(lcPlatform).noquote()
            << "The alert database" << m_path << "cannot be used:" << m_preparation.problem;

    m_reader = std::make_unique<AlertDatabase>(m_path, connectionName("read"));
    m_readerThread = QThread::currentThread();
    m_writerThread = std::make_unique<QThread>();
    m_writerThread->setObjectName(QStringLiteral("alert data writer"));
    m_writer = std::make_unique<Writer>();
    m_writer->moveToThread(m_writerThread.get());
    m_writerThread->start();
    QMetaObject::invokeMethod(
        m_writer.get(),
        [writer = m_writer.get(), path = m_path, name = connectionName("write")] {
            writer->database = std::make_unique<AlertDatabase>(path, name);
        },
        Qt::QueuedConnection);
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
        value = m_reader->read(key, &failed);
    } else {
        // A connection serves only its own thread; another caller borrows the writer's.
        QMetaObject::invokeMethod(
            m_writer.get(),
            [&, writer = m_writer.get()] {
                if (writer->database) value = writer->database->read(key, &failed);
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
    quint64 sequence = 0;
    {
        const QMutexLocker lock(&m_mutex);
        sequence = ++m_sequence;
        m_pending.insert(key, Pending{sequence, value});
    }
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> done = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_writer.get(),
        [this, writer = m_writer.get(), key, value, sequence, promise] {
            const bool ok = writer->database && writer->database->write(key, value);
            written(key, sequence, value, ok);
            promise->addResult(ok);
            promise->finish();
        },
        Qt::QueuedConnection);
    co_return co_await done;
}

void AlertDataStore::written(const QString &key, quint64 sequence, const std::optional<QString> &value,
                             bool ok) {
    const QMutexLocker lock(&m_mutex);
    // A refused change leaves the stored value as it was, which is what reads give again.
    if (ok) m_known.insert(key, value);
    const auto pending = m_pending.find(key);
    if (pending != m_pending.end() && pending->sequence == sequence) m_pending.erase(pending);
}

bool AlertDataStore::iniMoveDone() {
    return m_reader->iniMoveDone();
}

bool AlertDataStore::moveFromIni(const QList<QPair<QString, QString>> &entries) {
    return m_reader->moveFromIni(entries);
}

} // namespace nubrela
