/*
 * Turns each call on the alert history into a job that runs a query function against the database,
 * and awaits its answer. Jobs that change the history go to m_writer and jobs that only read it go
 * to m_reader, two DatabaseThread objects given the same path. Since the two are separate, a page
 * asked for while a write is still awaited may not show that write yet.
 */
#include "app/platform/sqlite_alert_history.h"

#include "app/platform/alert_history_queries.h"

namespace nubrela {
namespace {

// Both the limit handed to the query and the mark of a full batch; the loop ends correctly only
// while the two are equal.
constexpr int kRemovalBatch = 5'000;

} // namespace

SqliteAlertHistory::SqliteAlertHistory(const QString &databasePath)
    : m_writer(databasePath, QStringLiteral("alert history writer"))
    , m_reader(databasePath, QStringLiteral("alert history reader")) {}

QCoro::Task<bool> SqliteAlertHistory::record(QList<AlertHistoryRecord> records) {
    std::function<bool(QSqlDatabase &)> job = [records = std::move(records)](QSqlDatabase &db) {
        return alert_history_queries::record(db, records);
    };
    co_return co_await m_writer.run(std::move(job));
}

QCoro::Task<bool> SqliteAlertHistory::markRead(QString systemId, QStringList signatures, qint64 readAt) {
    std::function<bool(QSqlDatabase &)> job = [=](QSqlDatabase &db) {
        return alert_history_queries::markRead(db, systemId, signatures, readAt);
    };
    co_return co_await m_writer.run(std::move(job));
}

QCoro::Task<bool> SqliteAlertHistory::forgetSystem(QString systemId) {
    std::function<bool(QSqlDatabase &)> job = [=](QSqlDatabase &db) {
        return alert_history_queries::forgetSystem(db, systemId);
    };
    co_return co_await m_writer.run(std::move(job));
}

QCoro::Task<std::optional<qint64>> SqliteAlertHistory::removeReceivedBefore(qint64 cutoff) {
    qint64 total = 0;
    for (;;) {
        // One batch per job: other writes queued meanwhile go in between.
        std::function<std::optional<qint64>(QSqlDatabase &)> job = [cutoff](QSqlDatabase &db) {
            return alert_history_queries::removeReceivedBefore(db, cutoff, kRemovalBatch);
        };
        const std::optional<qint64> removed = co_await m_writer.run(std::move(job));
        // A failure drops the count so far, though earlier batches have already been answered.
        if (!removed) co_return std::nullopt;
        total += *removed;
        // A batch below the limit means nothing older is left: answers of 5,000, 5,000 and 2,000
        // give 12,000, while exactly 10,000 takes a third job that answers 0.
        if (*removed < kRemovalBatch) co_return total;
    }
}

QCoro::Task<AlertHistoryPage> SqliteAlertHistory::page(AlertHistoryFilter filter,
                                                       std::optional<qint64> olderThanId, int limit) {
    std::function<AlertHistoryPage(QSqlDatabase &)> job = [=](QSqlDatabase &db) {
        return alert_history_queries::page(db, filter, olderThanId, limit);
    };
    co_return co_await m_reader.run(std::move(job));
}

QCoro::Task<QList<AlertHistorySystem>> SqliteAlertHistory::systems() {
    std::function<QList<AlertHistorySystem>(QSqlDatabase &)> job = [](QSqlDatabase &db) {
        return alert_history_queries::systems(db);
    };
    co_return co_await m_reader.run(std::move(job));
}

QCoro::Task<bool> SqliteAlertHistory::hasAlertsOf(QString systemId) {
    std::function<bool(QSqlDatabase &)> job = [=](QSqlDatabase &db) {
        return alert_history_queries::hasAlertsOf(db, systemId);
    };
    co_return co_await m_reader.run(std::move(job));
}

} // namespace nubrela
