#pragma once

#include <QStringList>

class QSqlDatabase;

namespace nubrela::alert_history_schema {

// The history's tables inside the alert database: one row per alert received, unique by system
// and signature, and its word index. The index is SQLite's FTS5 where this SQLite has it; without
// it the search reads the members' text row by row.
inline constexpr const char *table = "alert_history";
inline constexpr const char *wordIndex = "alert_history_words";
// Rows of (system_id, signature, read_at) that mark an alert read as they are inserted.
inline constexpr const char *reads = "alert_history_reads";

bool fullTextSearchCompiledIn(QSqlDatabase &db);
// The statements that add the history to a database that has none, to run inside one transaction.
QStringList creationStatements(bool withWordIndex);
// Whether the database holds the history's table (and so its word index, when it was made with one).
bool present(QSqlDatabase &db);
bool hasWordIndex(QSqlDatabase &db);

} // namespace nubrela::alert_history_schema
