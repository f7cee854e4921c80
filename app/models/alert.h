#pragma once

#include <nlohmann/json.hpp>

#include <QtGlobal>

#include <vector>

namespace nubrela {

// The JSON value type of the whole application: members keep the order they arrived or were
// written in, which the stored alert entries and the record's member order rely on.
using Json = nlohmann::ordered_json;

// One alert as the unit sent it: an ordered JSON object, copied member by member.
using AlertObject = Json;
using AlertList = std::vector<AlertObject>;

// The result of one alert fetch; the empty result is count 0 with no alerts.
struct AlertPollResult {
    qint64 count = 0;
    AlertList alerts;

    static AlertPollResult empty() { return {}; }
};

} // namespace nubrela
