/*
 * Finds the configuration to open directly by reading the switch, then the stored id, then
 * searching the given list, stopping with nothing at the first miss.
 */
#include "app/features/lock/auto_direct_lookup.h"

#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"

#include <algorithm>

namespace nubrela {

std::optional<Configuration> autoDirectConfiguration(const PreferencesStore &preferences,
                                                     const ConfigurationList &configurations) {
    // A switch that was never stored counts as off, and the id is then not even read.
    if (!preferences.readBool(store_keys::autoDirectAccessEnabled).value_or(false)) return std::nullopt;
    const QString id = preferences.readText(store_keys::autoDirectAccessConfigId).value_or(QString());
    if (id.isEmpty()) return std::nullopt;
    const auto found = std::find_if(configurations.cbegin(), configurations.cend(),
                                    [&id](const Configuration &c) { return c.id() == id; });
    if (found == configurations.cend()) return std::nullopt;
    return *found;
}

} // namespace nubrela
