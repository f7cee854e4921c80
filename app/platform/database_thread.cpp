/*
 * Runs jobs one by one against a SQLite connection that belongs to a thread of its own. Opening,
 * jobs and closing are all queued calls to m_home, which lives on that thread, so they keep their
 * order and the connection is used only on the thread that created it, as Qt SQL requires.
 */
#include "app/platform/database_thread.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>

namespace nubrela {

class DatabaseThread::Home : public QObject {};

namespace {

QString uniqueName(const QString &role) {
    // Connection names are shared by the whole process, so the counter keeps two objects of one
    // role apart: "nubrela-read-1", then "nubrela-read-2".
    static std::atomic<int> opened{0};
    return QStringLiteral("nubrela-%1-%2").arg(role).arg(++opened);
}

} // namespace

DatabaseThread::DatabaseThread(QString path, QString role)
    : m_connectionName(uniqueName(role))
    , m_thread(std::make_unique<QThread>())
    , m_home(std::make_unique<Home>()) {
    m_thread->setObjectName(role);
    m_home->moveToThread(m_thread.get());
    m_thread->start();
    QMetaObject::invokeMethod(
        m_home.get(),
        [name = m_connectionName, path] {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            // A write of the other connections is waited for rather than failed at once.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (db.open()) {
                QSqlQuery query(db);
                query.exec(QStringLiteral("PRAGMA synchronous=FULL"));
            }
        },
        Qt::QueuedConnection);
}

DatabaseThread::~DatabaseThread() {
    QMetaObject::invokeMethod(
        m_home.get(),
        [name = m_connectionName] {
            {
                // The inner block ends the handle's life before removeDatabase(), which must not
                // run while a copy of the connection exists.
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // The thread must have finished before the members go, since destroying a running QThread
    // aborts the program.
    m_thread->wait();
}

void DatabaseThread::post(std::function<void(QSqlDatabase &)> job) {
    QMetaObject::invokeMethod(
        m_home.get(),
        [name = m_connectionName, job = std::move(job)] {
            // With false a closed connection is not reopened here, so after a failed open each job
            // has to cope with one that is not open.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            job(db);
        },
        Qt::QueuedConnection);
}

} // namespace nubrela
