#include "app/platform/alert_history_schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace nubrela::alert_history_schema {
namespace {

bool tableExists(QSqlDatabase &db, const char *name) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"));
    query.addBindValue(QString::fromLatin1(name));
    return query.exec() && query.next();
}

QString indexedSystem(const char *alias) {
    return QStringLiteral("replace(%1.system_id, '-', '')").arg(QLatin1String(alias));
}

// Contentless: the words point at rows, the text itself stays only in the table. The system's id
// is indexed too, so that a search within one system meets only that system's rows; without its
// dashes, so that a UUID is one word of its own rather than parts every system shares. The index
// keeps where each word stands: a word the operator types can be split by the index into words side
// by side (at a vowel sign of some scripts, say), and is then asked for as that phrase.
QStringList wordIndexStatements() {
    QString beginnings;
    for (int length = 1; length <= longestIndexedBeginning; ++length)
        beginnings += (length > 1 ? QStringLiteral(" ") : QString()) + QString::number(length);
    return {QStringLiteral("CREATE VIRTUAL TABLE alert_history_words USING fts5(text, system, content='', "
                           "prefix='%1', tokenize='%2')")
                .arg(beginnings, QLatin1String(tokenizer)),
            QStringLiteral("CREATE TRIGGER alert_history_words_added AFTER INSERT ON alert_history BEGIN "
                           "INSERT INTO alert_history_words (rowid, text, system) "
                           "VALUES (new.id, %1, %2); END")
                .arg(indexedText("new"), indexedSystem("new")),
            QStringLiteral("CREATE TRIGGER alert_history_words_removed AFTER DELETE ON alert_history BEGIN "
                           "INSERT INTO alert_history_words (alert_history_words, rowid, text, system) "
                           "VALUES ('delete', old.id, %1, %2); END")
                .arg(indexedText("old"), indexedSystem("old"))};
}

} // namespace

// Every value of the alert object, nested ones included, as one text: what the word index holds
// for a row. The same expression makes the text that removes the row from the index again, so it
// has to stay deterministic. A text that is not JSON (never written by this program) is indexed
// as nothing rather than refused.
QString indexedText(const char *alias) {
    return QStringLiteral("(SELECT group_concat(atom, ' ') FROM json_tree(CASE WHEN json_valid(%1.members) "
                          "THEN %1.members ELSE '{}' END) WHERE atom IS NOT NULL)")
        .arg(QLatin1String(alias));
}

bool fullTextSearchCompiledIn(QSqlDatabase &db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA compile_options"))) return false;
    while (query.next()) {
        if (query.value(0).toString() == QLatin1String("ENABLE_FTS5")) return true;
    }
    return false;
}

QStringList creationStatements(bool withWordIndex) {
    // Times in milliseconds since the epoch, UTC. The row id is the order of arrival, which is what
    // "newest first" means even when the clock was set back; received_at serves the time filters
    // and the retention. An alert added again (same system, same signature) is ignored, by any
    // insert, so that a commit retried or repeated after a restart never doubles it.
    QStringList statements{
        QStringLiteral("CREATE TABLE alert_history ("
                       "id INTEGER PRIMARY KEY, "
                       "system_id TEXT NOT NULL, "
                       "system_name TEXT NOT NULL, "
                       "members TEXT NOT NULL, "
                       "signature TEXT NOT NULL, "
                       "received_at INTEGER NOT NULL, "
                       "notified_at INTEGER, "
                       "muted INTEGER NOT NULL DEFAULT 0, "
                       "read_at INTEGER, "
                       "UNIQUE (system_id, signature) ON CONFLICT IGNORE)"),
        // A read is written as a row here and lands on the alert's row at once: a batch of plain
        // inserts (the unread lists' commit) can then carry the reads along with the new alerts.
        QStringLiteral("CREATE TABLE alert_history_reads ("
                       "system_id TEXT NOT NULL, signature TEXT NOT NULL, read_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE TRIGGER alert_history_read AFTER INSERT ON alert_history_reads BEGIN "
                       "UPDATE alert_history SET read_at = new.read_at WHERE system_id = new.system_id "
                       "AND signature = new.signature AND read_at IS NULL; "
                       "DELETE FROM alert_history_reads WHERE rowid = new.rowid; END"),
        QStringLiteral("CREATE INDEX alert_history_received ON alert_history (received_at)"),
        // A system's rows in arrival order, for the screen filtered to one system.
        QStringLiteral("CREATE INDEX alert_history_system ON alert_history (system_id)"),
    };
    if (withWordIndex) statements << wordIndexStatements();
    return statements;
}

QStringList wordIndexRebuildStatements(bool withWordIndex) {
    // Without FTS5 here an index made elsewhere cannot even be dropped; it is left as it is.
    if (!withWordIndex) return {};
    QStringList statements{QStringLiteral("DROP TRIGGER IF EXISTS alert_history_words_added"),
                           QStringLiteral("DROP TRIGGER IF EXISTS alert_history_words_removed"),
                           QStringLiteral("DROP TABLE IF EXISTS alert_history_words")};
    statements << wordIndexStatements()
               << QStringLiteral("INSERT INTO alert_history_words (rowid, text, system) "
                                 "SELECT h.id, %1, %2 FROM alert_history h")
                      .arg(indexedText("h"), indexedSystem("h"));
    return statements;
}

bool present(QSqlDatabase &db) {
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT id, system_id, system_name, members, signature, received_at, "
                                     "notified_at, muted, read_at FROM alert_history LIMIT 0")) &&
           query.exec(
               QStringLiteral("SELECT system_id, signature, read_at FROM alert_history_reads LIMIT 0"));
}

bool hasWordIndex(QSqlDatabase &db) {
    return tableExists(db, wordIndex);
}

} // namespace nubrela::alert_history_schema
