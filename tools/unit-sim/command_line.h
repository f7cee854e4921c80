#pragma once

// The options of the program nubrela-unit-sim.

#include <optional>
#include <string>
#include <vector>

#include "unit_simulator.h"

namespace nubrela::sim {

struct CommandLine {
    UnitOptions unit;
    int port = 8480;
    int alerts = 0;                       // alerts present from the start
    std::optional<int> alertEverySeconds; // then one more every so many seconds
    std::optional<Fault> fault;
    std::optional<RequestKind> faultKind; // none = every kind
    bool help = false;
};

struct CommandLineResult {
    std::optional<CommandLine> options;
    std::string error; // when options is empty
};

CommandLineResult parseCommandLine(const std::vector<std::string> &arguments);
std::string usageText();

// The demo alert number n (1-based), as --alerts and --alert-every add them.
nlohmann::ordered_json demoAlert(int n);

} // namespace nubrela::sim
