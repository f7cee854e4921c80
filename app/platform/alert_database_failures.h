#pragma once

#include "app/platform/store_batch.h"

#include <QString>

class QSqlDatabase;
class QSqlError;

// Why the alert database failed, in the store's words: from SQLite's code, the system's own error,
// or, where neither says, the place of the file itself.
namespace nubrela::alert_database_failures {

// SQLite's own codes for a file that is not a database, or a damaged one.
bool isUnreadable(const QSqlError &error);
QString reasonOf(const QSqlError &error);
// The system's own error of the connection's last failed call (disk full, no permission).
int systemErrorOf(const QSqlDatabase &db);
// Where no connection can say why (the file would not open), the place itself tells.
StoreFailure diagnosePath(const QString &path);
StoreFailure classify(const QSqlError &error, int systemError, const QString &path);

} // namespace nubrela::alert_database_failures
