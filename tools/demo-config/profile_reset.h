#pragma once

#include "app/platform/profile.h"

#include <QCoro/QCoroTask>

namespace nubrela::demo {

// Empties a named profile, so it starts as on a new machine: its entries in the secure store, its
// preferences folder (with everything kept beside the INI file) and its data folder with the
// browser profiles. Gives the reason when something could not be removed, else an empty text.
// The standard profile is the operator's own and is never emptied here.
QCoro::Task<QString> resetProfile(Profile profile);

} // namespace nubrela::demo
