#pragma once

#include "app/platform/alert_history.h"

class QSqlDatabase;

// The history's statements, on a connection of the caller's thread. Every write is one
// transaction; a failed one changes nothing.
namespace nubrela::alert_history_queries {

bool record(QSqlDatabase &db, const QList<AlertHistoryRecord> &records);
bool markRead(QSqlDatabase &db, const QString &systemId, const QStringList &signatures, qint64 readAt);
bool forgetSystem(QSqlDatabase &db, const QString &systemId);
// Removes up to `batch` of the rows received before the cutoff: the number removed, nullopt on
// failure. Small batches keep each transaction short, so unread lists are never held up long.
std::optional<qint64> removeReceivedBefore(QSqlDatabase &db, qint64 cutoff, int batch);

AlertHistoryPage page(QSqlDatabase &db, const AlertHistoryFilter &filter, std::optional<qint64> olderThanId,
                      int limit);
QList<AlertHistorySystem> systems(QSqlDatabase &db);
bool hasAlertsOf(QSqlDatabase &db, const QString &systemId);

// The words of a search as the word index splits text: runs of letters and digits.
QStringList searchWords(const QString &text);

} // namespace nubrela::alert_history_queries
