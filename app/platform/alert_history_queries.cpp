#include "app/platform/alert_history_queries.h"

#include "app/platform/alert_history_schema.h"
#include "app/platform/alert_history_word_check.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace nubrela::alert_history_queries {
namespace {

// An absent time becomes a typed null variant, which is bound as SQL NULL; a 0 would read back as
// a real time in 1970.
QVariant optionalValue(const std::optional<qint64> &value) {
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}

std::optional<qint64> optionalOf(const QVariant &value) {
    if (value.isNull()) return std::nullopt;
    return value.toLongLong();
}

// Runs `work` between BEGIN IMMEDIATE and COMMIT; anything that fails rolls the whole back.
template <typename Work> bool inTransaction(QSqlDatabase &db, Work work) {
    if (!db.isOpen()) return false;
    QSqlQuery control(db);
    // IMMEDIATE takes the write lock here, so waiting for another writer happens before any work
    // is done. SQLite does not nest BEGIN: called with a transaction already open, this returns
    // false.
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE"))) return false;
    // A COMMIT that fails falls through to the ROLLBACK, so the connection is not left inside an
    // open transaction.
    if (work() && control.exec(QStringLiteral("COMMIT"))) return true;
    control.exec(QStringLiteral("ROLLBACK"));
    return false;
}

constexpr int kCheckedAtOnce = 256;
// Past this many rows checked for a long beginning, few of them held it: it is rare, and the index
// finds its rows at once.
constexpr int kMostChecked = 2'048;

// What the word index is asked for a search: each word as a quoted beginning of a word of the
// alert's text (nothing the operator types is read as the index's own syntax), and the system's
// words when one is given. A word longer than the beginnings the index keeps is asked by its
// first characters when `cutLongWords`, and named in `toCheck` for the rows found.
struct Matching {
    QString expression;
    QStringList toCheck;
};

Matching matchingOf(const QStringList &words, const QString &systemId, bool cutLongWords) {
    Matching matching;
    QStringList terms;
    for (const QString &word : words) {
        // Counted in characters, as the index counts them, not in UTF-16 units.
        const QList<uint> characters = word.toUcs4();
        const bool cut = cutLongWords && characters.size() > alert_history_schema::longestIndexedBeginning;
        if (cut) matching.toCheck.append(word);
        const QString asked =
            cut ? QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()),
                                    alert_history_schema::longestIndexedBeginning)
                : word;
        terms.append(QStringLiteral("text : \"") + asked + QStringLiteral("\"*"));
    }
    // The id as the index holds it, without its dashes; the rows' own id is compared as well.
    for (const QString &word : searchWords(QString(systemId).remove(QLatin1Char('-'))))
        terms.append(QStringLiteral("system : \"") + word + QLatin1Char('"'));
    matching.expression = terms.join(QStringLiteral(" AND "));
    return matching;
}

QString likePattern(const QString &word) {
    QString escaped = word;
    // The backslash has to be doubled first; done last, it would double the ones just put before %
    // and _. For example, a_b becomes %a\_b%.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Reads by position: the numbers follow the column order of the SELECT in page, and both must
// change together.
AlertHistoryRow rowOf(const QSqlQuery &query) {
    AlertHistoryRow row;
    row.id = query.value(0).toLongLong();
    row.systemId = query.value(1).toString();
    row.systemName = query.value(2).toString();
    row.membersJson = query.value(3).toString();
    row.signature = query.value(4).toString();
    row.receivedAt = query.value(5).toLongLong();
    row.notifiedAt = optionalOf(query.value(6));
    row.muted = query.value(7).toInt() != 0;
    row.readAt = optionalOf(query.value(8));
    row.device = query.value(9).toString();
    row.interfaceName = query.value(10).toString();
    row.state = query.value(11).toString();
    return row;
}

} // namespace

// Anything but a letter, digit or combining mark ends a word: "Gi0/1 down" gives Gi0, 1 and down.
// Text made only of punctuation gives an empty list.
QStringList searchWords(const QString &text) {
    QStringList words;
    QString current;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c.isMark()) {
            current.append(c);
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty()) words.append(current);
    return words;
}

// An alert already stored is skipped without an error, so true means that every record is in the
// history, not that each was added now.
bool record(QSqlDatabase &db, const QList<AlertHistoryRecord> &records) {
    if (records.isEmpty()) return true;
    return inTransaction(db, [&] {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral(
                "INSERT INTO alert_history (system_id, system_name, members, signature, received_at, "
                "notified_at, muted) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (system_id, signature) DO "
                "NOTHING")))
            return false;
        for (const AlertHistoryRecord &record : records) {
            query.bindValue(0, record.systemId);
            query.bindValue(1, record.systemName);
            query.bindValue(2, record.membersJson);
            query.bindValue(3, record.signature);
            query.bindValue(4, record.receivedAt);
            query.bindValue(5, optionalValue(record.notifiedAt));
            // The muted flag is derived: an alert without a notification time counts as muted.
            query.bindValue(6, record.notifiedAt ? 0 : 1);
            if (!query.exec()) return false;
        }
        return true;
    });
}

// The insert trigger sets the alert's read_at only where it is still NULL, then deletes the
// inserted row. Marking twice therefore keeps the first time, and a signature with no alert still
// gives true.
bool markRead(QSqlDatabase &db, const QString &systemId, const QStringList &signatures, qint64 readAt) {
    if (signatures.isEmpty()) return true;
    return inTransaction(db, [&] {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("INSERT INTO alert_history_reads (system_id, signature, read_at) "
                                          "VALUES (?, ?, ?)")))
            return false;
        for (const QString &signature : signatures) {
            query.bindValue(0, systemId);
            query.bindValue(1, signature);
            query.bindValue(2, readAt);
            if (!query.exec()) return false;
        }
        return true;
    });
}

bool forgetSystem(QSqlDatabase &db, const QString &systemId) {
    return inTransaction(db, [&] {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM alert_history WHERE system_id = ?"));
        query.addBindValue(systemId);
        return query.exec();
    });
}

std::optional<qint64> removeReceivedBefore(QSqlDatabase &db, qint64 cutoff, int batch) {
    qint64 removed = 0;
    const bool ok = inTransaction(db, [&] {
        QSqlQuery query(db);
        // The subquery carries the LIMIT because SQLite accepts one directly on DELETE only when
        // built with that option. With 1200 old rows and a batch of 500, successive calls return
        // 500, 500 and 200.
        query.prepare(QStringLiteral("DELETE FROM alert_history WHERE id IN "
                                     "(SELECT id FROM alert_history WHERE received_at < ? LIMIT ?)"));
        query.addBindValue(cutoff);
        query.addBindValue(batch);
        if (!query.exec()) return false;
        // Counts the rows this statement deleted itself, not the changes its triggers made.
        removed = query.numRowsAffected();
        return true;
    });
    if (!ok) return std::nullopt;
    return removed;
}

namespace {

// Up to `limit` rows of the filter, newest first: through the word index when `match` is given,
// else by the words' text in the members. With `texts`, the text the index holds for each row too.
AlertHistoryPage selectRows(QSqlDatabase &db, const AlertHistoryFilter &filter, const QStringList &words,
                            const QString &match, std::optional<qint64> olderThanId, int limit,
                            QStringList *texts = nullptr) {
    AlertHistoryPage result;
    const bool indexed = !match.isEmpty();
    QStringList conditions;
    QVariantList values;
    // With the word index the rows come from it in reverse arrival order, so the first page of a
    // common word costs as little as a rare one's.
    const QString idColumn = indexed ? QStringLiteral("w.rowid") : QStringLiteral("h.id");
    QString from = QStringLiteral("alert_history h");
    if (indexed) {
        from = QStringLiteral("alert_history_words w JOIN alert_history h ON h.id = w.rowid");
        conditions << QStringLiteral("alert_history_words MATCH ?");
        values << match;
    } else {
        for (const QString &word : words) {
            conditions << QStringLiteral("h.members LIKE ? ESCAPE '\\'");
            values << likePattern(word);
        }
    }
    if (olderThanId) {
        conditions << idColumn + QStringLiteral(" < ?");
        values << *olderThanId;
    }
    if (!filter.systemId.isEmpty()) {
        conditions << QStringLiteral("h.system_id = ?");
        values << filter.systemId;
    }
    if (filter.from) {
        conditions << QStringLiteral("h.received_at >= ?");
        values << *filter.from;
    }
    if (filter.before) {
        conditions << QStringLiteral("h.received_at < ?");
        values << *filter.before;
    }
    if (filter.read == AlertHistoryFilter::Read::unread) conditions << QStringLiteral("h.read_at IS NULL");
    if (filter.read == AlertHistoryFilter::Read::read) conditions << QStringLiteral("h.read_at IS NOT NULL");

    // The shown members are taken out here, on the reading thread, not where the rows are drawn.
    const auto member = [](const char *name) {
        return QStringLiteral("CASE WHEN json_valid(h.members) THEN json_extract(h.members, '$.%1') END")
            .arg(QLatin1String(name));
    };
    QString statement = QStringLiteral("SELECT h.id, h.system_id, h.system_name, h.members, h.signature, "
                                       "h.received_at, h.notified_at, h.muted, h.read_at, %1, %2, %3")
                            .arg(member("device"), member("interface"), member("state"));
    if (texts) statement += QStringLiteral(", ") + alert_history_schema::indexedText("h");
    statement += QStringLiteral(" FROM ") + from;
    if (!conditions.isEmpty())
        statement += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    statement += QStringLiteral(" ORDER BY %1 DESC LIMIT ?").arg(idColumn);
    values << limit;

    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement)) return result;
    for (qsizetype i = 0; i < values.size(); ++i) query.bindValue(int(i), values[i]);
    if (!query.exec()) return result;
    while (query.next()) {
        result.rows.append(rowOf(query));
        if (texts) texts->append(query.value(12).toString());
    }
    result.ok = query.lastError().type() == QSqlError::NoError;
    return result;
}

// A search with a word longer than the beginnings the index keeps: the rows of its first
// characters, newest first, a batch at a time, each row checked for the whole word, until the page
// is full. A word whose first characters are common but whose whole is rare would have most of
// the file checked that way; after kMostChecked rows the index is asked for the whole words.
AlertHistoryPage checkedPage(QSqlDatabase &db, const AlertHistoryFilter &filter, const QStringList &words,
                             const Matching &cut, std::optional<qint64> olderThanId, int limit) {
    AlertHistoryPage result;
    std::optional<qint64> after = olderThanId;
    for (int checked = 0; checked < kMostChecked; checked += kCheckedAtOnce) {
        QStringList texts;
        const AlertHistoryPage found =
            selectRows(db, filter, words, cut.expression, after, kCheckedAtOnce, &texts);
        if (!found.ok) return {};
        QList<qint64> ids;
        ids.reserve(found.rows.size());
        for (const AlertHistoryRow &row : found.rows) ids.append(row.id);
        const std::optional<QSet<qint64>> holding =
            alert_history_word_check::rowsHolding(db, ids, texts, cut.toCheck);
        if (!holding) return {};
        for (const AlertHistoryRow &row : found.rows) {
            if (result.rows.size() == limit) break;
            if (holding->contains(row.id)) result.rows.append(row);
        }
        result.ok = true;
        if (result.rows.size() == limit || found.rows.size() < kCheckedAtOnce) return result;
        after = found.rows.last().id;
    }
    const AlertHistoryPage rest =
        selectRows(db, filter, words, matchingOf(words, filter.systemId, false).expression, after,
                   limit - int(result.rows.size()));
    if (!rest.ok) return {};
    result.rows.append(rest.rows);
    return result;
}

} // namespace

AlertHistoryPage page(QSqlDatabase &db, const AlertHistoryFilter &filter, std::optional<qint64> olderThanId,
                      int limit) {
    if (!db.isOpen()) return {};
    const QStringList words = searchWords(filter.words);
    if (words.isEmpty() || !alert_history_schema::hasWordIndex(db))
        return selectRows(db, filter, words, QString(), olderThanId, limit);
    const Matching cut = matchingOf(words, filter.systemId, true);
    if (cut.toCheck.isEmpty()) return selectRows(db, filter, words, cut.expression, olderThanId, limit);
    return checkedPage(db, filter, words, cut, olderThanId, limit);
}

QList<AlertHistorySystem> systems(QSqlDatabase &db) {
    QList<AlertHistorySystem> found;
    if (!db.isOpen()) return found;
    // Two seeks in the system index per system, whatever the number of alerts.
    QSqlQuery first(db);
    QSqlQuery next(db);
    QSqlQuery name(db);
    if (!first.prepare(QStringLiteral("SELECT system_id FROM alert_history ORDER BY system_id LIMIT 1")) ||
        !next.prepare(QStringLiteral("SELECT system_id FROM alert_history WHERE system_id > ? "
                                     "ORDER BY system_id LIMIT 1")) ||
        !name.prepare(QStringLiteral("SELECT system_name FROM alert_history WHERE system_id = ? "
                                     "ORDER BY id DESC LIMIT 1")))
        return found;
    QString after;
    // Each pass jumps to the smallest id above the last one: with systems a and b it finds a, then
    // b, then nothing and stops. A seek that fails ends the loop as well, leaving the systems
    // found so far.
    for (bool atFirst = true;; atFirst = false) {
        QSqlQuery &seek = atFirst ? first : next;
        if (!atFirst) seek.bindValue(0, after);
        if (!seek.exec() || !seek.next()) break;
        after = seek.value(0).toString();
        name.bindValue(0, after);
        if (name.exec() && name.next()) found.append(AlertHistorySystem{after, name.value(0).toString()});
    }
    // Ordered by character code, so "Zeta" comes before "alpha"; systems with equal names have no
    // fixed order.
    std::sort(found.begin(), found.end(),
              [](const AlertHistorySystem &a, const AlertHistorySystem &b) { return a.name < b.name; });
    return found;
}

// False also stands for a closed connection or a failed query, not only for a system without
// alerts.
bool hasAlertsOf(QSqlDatabase &db, const QString &systemId) {
    if (!db.isOpen()) return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM alert_history WHERE system_id = ? LIMIT 1"));
    query.addBindValue(systemId);
    return query.exec() && query.next();
}

} // namespace nubrela::alert_history_queries
