#include "app/platform/database_thread.h"

#include "app/platform/sqlite_file_facts.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <optional>

namespace nubrela {

// The connection lives here, on the thread, and follows the file: one that could not be opened,
// was opened read-only, or whose file was moved aside for a fresh one is opened again before the
// next job, so the jobs reach the file the alert data store uses now.
class DatabaseThread::Home : public QObject {
public:
    Home(QString name, QString path)
        : m_name(std::move(name))
        , m_path(std::move(path)) {}

    QSqlDatabase connection() {
        if (!current()) {
            close();
            open();
        }
        return QSqlDatabase::database(m_name, false);
    }

    void close() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            sqlite_file_facts::leaveLogsOfAMovedFile(db, m_opened);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_opened.reset();
    }

private:
    bool current() const {
        const QSqlDatabase db = QSqlDatabase::database(m_name, false);
        return db.isOpen() && !sqlite_file_facts::openedReadOnly(db) &&
               sqlite_file_facts::identityOf(m_path) == m_opened;
    }

    void open() {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_path);
        // A write of the other connections is waited for rather than failed at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        // SQLite would make an empty file where the alert data store has none yet; that store
        // makes it, with its layout.
        m_opened = sqlite_file_facts::identityOf(m_path);
        if (m_opened && db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
    }

    QString m_name;
    QString m_path;
    std::optional<sqlite_file_facts::Identity> m_opened;
};

namespace {

QString uniqueName(const QString &role) {
    // Connection names are shared by the whole process, so the counter keeps two objects of one
    // role apart: "nubrela-read-1", then "nubrela-read-2".
    static std::atomic<int> opened{0};
    return QStringLiteral("nubrela-%1-%2").arg(role).arg(++opened);
}

} // namespace

DatabaseThread::DatabaseThread(QString path, QString role)
    : m_thread(std::make_unique<QThread>())
    , m_home(std::make_unique<Home>(uniqueName(role), std::move(path))) {
    m_thread->setObjectName(role);
    m_home->moveToThread(m_thread.get());
    m_thread->start();
}

DatabaseThread::~DatabaseThread() {
    QMetaObject::invokeMethod(
        m_home.get(),
        [home = m_home.get()] {
            home->close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread->wait();
}

void DatabaseThread::post(std::function<void(QSqlDatabase &)> job) {
    QMetaObject::invokeMethod(
        m_home.get(),
        [home = m_home.get(), job = std::move(job)] {
            QSqlDatabase db = home->connection();
            job(db);
        },
        Qt::QueuedConnection);
}

} // namespace nubrela
