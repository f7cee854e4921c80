/*
 * Builds the unit's JSON answers as strings; ordered_json writes the fields in the order they are
 * first assigned, so moving an assignment changes the text that is sent.
 */
#include "service_answers.h"

#include <ctime>

namespace nubrela::sim {

std::string statusAnswer(bool loginAccepted, bool enabled) {
    nlohmann::ordered_json response;
    response["message"] = loginAccepted ? "" : wrongLoginMessage;
    // && binds tighter than ?:, so a refused login gives "0" even on an enabled unit.
    response["status"] = loginAccepted && enabled ? "1" : "0";
    return nlohmann::ordered_json{{"response", response}}.dump();
}

std::string alertAnswer(bool loginAccepted, const std::vector<nlohmann::ordered_json> &alerts) {
    if (!loginAccepted) return nlohmann::ordered_json{{"response", {{"message", wrongLoginMessage}}}}.dump();
    nlohmann::ordered_json answer;
    answer["count"] = alerts.size();
    // Made an array first, so that no alerts gives [] rather than null.
    answer["alerts"] = nlohmann::ordered_json::array();
    for (const auto &alert : alerts) answer["alerts"].push_back(alert);
    return answer.dump();
}

std::string unitTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

} // namespace nubrela::sim
