#pragma once

#include "app/monitoring/alert_signature.h"

#include <QList>
#include <QSet>
#include <QString>

namespace nubrela::room_sets {

// How many signatures a room remembers per unit (read, or sent by the watcher): far more than a
// unit lists at once, and a bound on what a long-running room keeps. It is also the most a single
// read report may take, so that no report can push a unit's genuine reads out of its set.
inline constexpr qsizetype kept = 2000;

// Appends to `into` each element of `added` that is not there yet and that `wanted` accepts, until
// `into` holds `cap` elements; `index` holds what `into` holds. Linear in `added`: a report comes
// from anybody allowed to publish, and a list scan per element made 100,000 signatures a freeze of
// seconds. Gives how many were appended.
template <class T, class Wanted>
qsizetype appendDistinct(QList<T> &into, QSet<T> &index, const QList<T> &added, qsizetype cap,
                         Wanted wanted) {
    qsizetype appended = 0;
    for (const T &element : added) {
        if (into.size() >= cap) break;
        if (!wanted(element) || index.contains(element)) continue;
        index.insert(element);
        into.append(element);
        ++appended;
    }
    return appended;
}

// The distinct signatures of a list, in the order they first occur.
AlertSignatureSet distinct(const AlertSignatureSet &signatures);

// The distinct signatures of a report that are among `known` (the unit's unread alerts), at most
// `kept` of them: what a read report may change. `known` is anything that tells whether it holds
// a signature.
template <class Known> AlertSignatureSet among(const AlertSignatureSet &reported, const Known &known) {
    AlertSignatureSet result;
    QSet<QString> index;
    appendDistinct(result, index, reported, kept,
                   [&known](const QString &signature) { return known.contains(signature); });
    return result;
}

// A desk's reads as the reports that carry them, none longer than the room takes.
QList<AlertSignatureSet> reportParts(const AlertSignatureSet &signatures);

// Appends the signatures not yet in the set and drops the oldest beyond the bound; true when the
// set changed.
bool merge(AlertSignatureSet &set, const AlertSignatureSet &added);

// The stored text of a set, and back; an unreadable text is the empty set.
QString text(const AlertSignatureSet &set);
AlertSignatureSet fromText(const QString &text);

} // namespace nubrela::room_sets
