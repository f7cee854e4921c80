#pragma once

#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

class QSqlDatabase;

namespace nubrela::alert_history_word_check {

// Which of the rows, given by id with the text the word index holds for each, have a word that
// begins with every one of `beginnings`, split and folded exactly as the index does it; nullopt
// when the question could not be asked. Runs on a scratch index of the connection's own, outside
// the file.
std::optional<QSet<qint64>> rowsHolding(QSqlDatabase &db, const QList<qint64> &ids, const QStringList &texts,
                                        const QStringList &beginnings);

} // namespace nubrela::alert_history_word_check
