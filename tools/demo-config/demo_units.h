#pragma once

#include "app/models/configuration.h"

namespace nubrela::demo {

// The three simulated units scripts/run starts: a sound one, one that is not enabled, and one
// whose configured password the unit refuses. Fixed ids, so importing the file again replaces
// the same three systems instead of adding copies.
ConfigurationList demoConfigurations(qint64 finePort, qint64 disabledPort, qint64 wrongPasswordPort);

} // namespace nubrela::demo
