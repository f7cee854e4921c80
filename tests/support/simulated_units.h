#pragma once

#include "app/models/configuration.h"
#include "unit_simulator.h"

#include <memory>
#include <vector>

namespace nubrela::testing {

using SimulatedUnits = std::vector<std::unique_ptr<sim::UnitSimulator>>;

// Starts a simulated unit on a free loopback port, keeps it in `units` and gives the record of a
// system on it ("Unit N", the unit's login); the caller adds the record where its test needs it.
inline Configuration startSimulatedUnit(SimulatedUnits &units, bool alertsOn,
                                        const sim::UnitOptions &options = {}) {
    auto unit = std::make_unique<sim::UnitSimulator>(options);
    const int port = unit->start(0);
    Configuration::Fields fields;
    fields.name = QStringLiteral("Unit %1").arg(units.size());
    fields.url = QStringLiteral("127.0.0.1");
    fields.port = port;
    fields.username = QString::fromStdString(options.user);
    fields.password = QString::fromStdString(options.password);
    fields.enableAlertNotifications = alertsOn;
    units.push_back(std::move(unit));
    return Configuration(fields);
}

} // namespace nubrela::testing
