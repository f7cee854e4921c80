#pragma once

#include <QString>
#include <QStringList>

namespace nubrela::unit_rendezvous {

// A unit's weight for one watcher: the same number in every process on every machine (no seeded
// hash), so that every watcher reading the same presence list splits the units alike.
quint64 weight(const QString &unitId, const QString &watcherId);

// The watcher that polls a unit: the one of highest weight among those online (ties, which take
// two equal ids, go to the smaller id). Empty when none is online. A watcher that joins or leaves
// moves only the units it wins or held: every other unit keeps its watcher.
QString owner(const QString &unitId, const QStringList &onlineWatchers);

} // namespace nubrela::unit_rendezvous
