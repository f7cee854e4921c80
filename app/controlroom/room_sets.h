#pragma once

#include "app/monitoring/alert_signature.h"

#include <QString>

namespace nubrela::room_sets {

// How many signatures a room remembers per unit (read, or sent by the watcher): far more than a
// unit lists at once, and a bound on what a long-running room keeps.
inline constexpr qsizetype kept = 2000;

// Appends the signatures not yet in the set and drops the oldest beyond the bound; true when the
// set changed.
bool merge(AlertSignatureSet &set, const AlertSignatureSet &added);

// The stored text of a set, and back; an unreadable text is the empty set.
QString text(const AlertSignatureSet &set);
AlertSignatureSet fromText(const QString &text);

} // namespace nubrela::room_sets
