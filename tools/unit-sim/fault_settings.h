#pragma once

// Fault modes from named text settings, as the control endpoint and the command line give them.

#include <optional>
#include <string>

#include "unit_simulator.h"

namespace nubrela::sim {

// Applies one setting to fault; gives an error text when the name is unknown or the value bad.
// Names: "delay" (ms), "never" (1/0), "status" (100-599), "body", "contentType" (empty = none),
// "redirect" (absolute URL), "redirectTimes" (-1 = always), "reset" (1/0).
std::optional<std::string> applyFaultSetting(Fault &fault, const std::string &name, const std::string &value);

// Decimal integer, the whole text, or nothing.
std::optional<long long> parseInteger(const std::string &text);

} // namespace nubrela::sim
