#include "app/platform/alert_history_word_check.h"

#include "app/platform/alert_history_schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace nubrela::alert_history_word_check {

namespace {

std::optional<QSet<qint64>> askScratchIndex(QSqlDatabase &db, const QList<qint64> &ids,
                                            const QStringList &texts, const QStringList &beginnings) {
    QSqlQuery query(db);
    // The same tokenizer as the file's index, so that a word folds here as it folded there;
    // contentless, because only the rows' ids are asked back.
    if (!query.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.alert_history_check "
                                   "USING fts5(text, content='', tokenize='%1')")
                        .arg(QLatin1String(alert_history_schema::tokenizer))) ||
        !query.exec(QStringLiteral("INSERT INTO temp.alert_history_check (alert_history_check) "
                                   "VALUES ('delete-all')")) ||
        !query.prepare(QStringLiteral("INSERT INTO temp.alert_history_check (rowid, text) VALUES (?, ?)")))
        return std::nullopt;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        query.bindValue(0, ids[i]);
        query.bindValue(1, texts[i]);
        if (!query.exec()) return std::nullopt;
    }
    QStringList terms;
    for (const QString &beginning : beginnings)
        terms.append(QLatin1Char('"') + beginning + QStringLiteral("\"*"));
    QSqlQuery matching(db);
    matching.setForwardOnly(true);
    if (!matching.prepare(QStringLiteral("SELECT rowid FROM temp.alert_history_check WHERE "
                                         "alert_history_check MATCH ?")))
        return std::nullopt;
    matching.addBindValue(terms.join(QStringLiteral(" AND ")));
    if (!matching.exec()) return std::nullopt;
    QSet<qint64> holding;
    while (matching.next()) holding.insert(matching.value(0).toLongLong());
    return holding;
}

} // namespace

std::optional<QSet<qint64>> rowsHolding(QSqlDatabase &db, const QList<qint64> &ids, const QStringList &texts,
                                        const QStringList &beginnings) {
    if (!db.isOpen() || ids.size() != texts.size()) return std::nullopt;
    // One transaction for the scratch index's writes: a commit per row would cost more than the
    // rest of the check. It writes to the connection's temporary database only.
    QSqlQuery control(db);
    if (!control.exec(QStringLiteral("SAVEPOINT alert_history_check"))) return std::nullopt;
    std::optional<QSet<qint64>> holding = askScratchIndex(db, ids, texts, beginnings);
    if (!holding) control.exec(QStringLiteral("ROLLBACK TO alert_history_check"));
    control.exec(QStringLiteral("RELEASE alert_history_check"));
    return holding;
}

} // namespace nubrela::alert_history_word_check
