#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class QSqlDatabase;

namespace nubrela {

// A thread of its own with one SQLite connection on it: jobs run there one after another, in the
// order they were given, and their results come back to the awaiting coroutine. Used for work on
// the alert database that must not hold up the interface.
class DatabaseThread {
public:
    DatabaseThread(QString path, QString role);
    // Waits for the jobs still queued.
    ~DatabaseThread();
    DatabaseThread(const DatabaseThread &) = delete;
    DatabaseThread &operator=(const DatabaseThread &) = delete;

    // The job gets the thread's connection, opened again when the file has changed under it (see
    // Home), or an invalid one when the file cannot be opened.
    template <typename Result> QCoro::Task<Result> run(std::function<Result(QSqlDatabase &)> job) {
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> done = promise->future();
        promise->start();
        post([promise, job = std::move(job)](QSqlDatabase &db) {
            promise->addResult(job(db));
            promise->finish();
        });
        co_return co_await done;
    }

private:
    class Home;
    void post(std::function<void(QSqlDatabase &)> job);

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<Home> m_home; // lives on m_thread
};

} // namespace nubrela
