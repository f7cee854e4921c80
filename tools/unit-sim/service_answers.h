#pragma once

// The bodies of the unit's JSON web service.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nubrela::sim {

inline constexpr const char *wrongLoginMessage = "WRONG_USERNAME_OR_PASSWORD";

// {"response":{"message":"","status":"1"|"0"}}, or the refusal with "status" "0".
std::string statusAnswer(bool loginAccepted, bool enabled);

// {"count":N,"alerts":[...]}, or {"response":{"message":"WRONG_USERNAME_OR_PASSWORD"}}.
std::string alertAnswer(bool loginAccepted, const std::vector<nlohmann::ordered_json> &alerts);

// "YYYY-MM-DD HH:MM:SS" in local time, as the unit stamps its alerts.
std::string unitTimeNow();

} // namespace nubrela::sim
