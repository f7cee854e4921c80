#pragma once

#include "app/models/configuration.h"

namespace nubrela::stress {

// The list after a given number of steps of the save loop, the same in every process: step s adds
// a record while there are fewer than the maximum (every fourth step), otherwise changes one
// record's name and password together, so a half-written record cannot pass for a whole one.
ConfigurationList listAfterStep(qint64 step);
void applyStep(ConfigurationList &list, qint64 step);

// The step in [from, from + slack] whose list equals the given one, or -1.
qint64 matchingStep(const ConfigurationList &list, qint64 from, qint64 slack);

// Every record's name and password tell the same version.
bool recordsConsistent(const ConfigurationList &list);

} // namespace nubrela::stress
