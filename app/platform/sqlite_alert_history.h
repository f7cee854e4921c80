#pragma once

#include "app/platform/alert_history.h"
#include "app/platform/database_thread.h"

namespace nubrela {

// The history in the alert database: writes on one thread, reads on another, so that a long
// retention pass never holds up the screen's pages and neither ever holds up the interface. The
// alert data store prepares the file; until it can, the operations here fail.
class SqliteAlertHistory final : public AlertHistory {
public:
    explicit SqliteAlertHistory(const QString &databasePath);

    QCoro::Task<bool> record(QList<AlertHistoryRecord> records) override;
    QCoro::Task<bool> markRead(QString systemId, QStringList signatures, qint64 readAt) override;
    QCoro::Task<bool> forgetSystem(QString systemId) override;
    QCoro::Task<std::optional<qint64>> removeReceivedBefore(qint64 cutoff) override;
    QCoro::Task<AlertHistoryPage> page(AlertHistoryFilter filter, std::optional<qint64> olderThanId,
                                       int limit) override;
    QCoro::Task<QList<AlertHistorySystem>> systems() override;
    QCoro::Task<bool> hasAlertsOf(QString systemId) override;

private:
    DatabaseThread m_writer;
    DatabaseThread m_reader;
};

} // namespace nubrela
