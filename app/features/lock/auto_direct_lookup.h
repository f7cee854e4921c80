#pragma once

#include "app/models/configuration.h"

#include <optional>

namespace nubrela {

class PreferencesStore;

// The system to open at once after start-up: the one whose id the operator chose, while auto-direct
// access is on. None when it is off, no id is stored, or that system has since been deleted; the
// stored keys are left as they are (the settings screen owns them).
std::optional<Configuration> autoDirectConfiguration(const PreferencesStore &preferences,
                                                     const ConfigurationList &configurations);

} // namespace nubrela
