#pragma once

#include <QStringList>

class QSqlDatabase;

namespace nubrela::alert_history_schema {

// The history's tables inside the alert database: one row per alert received, unique by system
// and signature, and its word index. The index is SQLite's FTS5 where this SQLite has it; without
// it the search reads the members' text row by row.
inline constexpr const char *table = "alert_history";
inline constexpr const char *wordIndex = "alert_history_words";
// How the index splits and folds text into words; whatever compares words with the index's own
// has to split them the same way.
inline constexpr const char *tokenizer = "unicode61 remove_diacritics 2";
// The index keeps every word's beginnings up to this many characters as words of their own, so
// that a search for a beginning that short reads the newest rows first and stops at the page's
// end, however many alerts hold it. A longer beginning is searched by its first characters and
// the rows found are checked for the whole of it.
inline constexpr int longestIndexedBeginning = 8;
// Rows of (system_id, signature, read_at) that mark an alert read as they are inserted.
inline constexpr const char *reads = "alert_history_reads";

bool fullTextSearchCompiledIn(QSqlDatabase &db);
// The statements that add the history to a database that has none, to run inside one transaction.
QStringList creationStatements(bool withWordIndex);
// The statements that replace the word index of an older layout by today's and fill it from the
// rows already there, to run inside one transaction: the rows themselves are not touched.
QStringList wordIndexRebuildStatements(bool withWordIndex);
// The text the word index holds for the row of `alias`, as an SQL expression.
QString indexedText(const char *alias);
// Whether the database holds the history's table (and so its word index, when it was made with one).
bool present(QSqlDatabase &db);
bool hasWordIndex(QSqlDatabase &db);

} // namespace nubrela::alert_history_schema
