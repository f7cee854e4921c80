// The simulator's own control endpoint under "/__sim/": it changes what the unit does while it
// runs. Its requests are not unit requests: not recorded, not faulted, not behind Basic auth.

#include <algorithm>

#include "fault_settings.h"
#include "query_text.h"
#include "unit_simulator_impl.h"

namespace nubrela::sim {
namespace {

// Goes through answerWith, so the JSON type is put on the response by finishAnswer, after the
// library has made its own choices.
void reply(httplib::Response &response, int status, const nlohmann::ordered_json &body) {
    answerWith(response, status, body.dump(), kJsonType);
}

void fail(httplib::Response &response, int status, const std::string &error) {
    reply(response, status, nlohmann::ordered_json{{"error", error}});
}

// Pairs become two-element arrays instead of an object, so order and repeated names survive:
// "a=1&a=2" gives [["a","1"],["a","2"]].
nlohmann::ordered_json pairsJson(const std::vector<std::pair<std::string, std::string>> &pairs) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto &[name, value] : pairs) list.push_back(nlohmann::ordered_json::array({name, value}));
    return list;
}

// Steady clock times mean nothing on their own, so they are given as microseconds since origin: a
// request that started 2 ms after it has startedUs 2000. finishedUs is left out until the request
// is completed, as there is no end time before that.
nlohmann::ordered_json recordJson(const RecordedRequest &record,
                                  std::chrono::steady_clock::time_point origin) {
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    nlohmann::ordered_json json;
    json["kind"] = toString(record.kind);
    json["method"] = record.method;
    json["path"] = record.path;
    json["query"] = record.query;
    json["params"] = pairsJson(record.paramList);
    json["headers"] = pairsJson(record.headers);
    json["startedUs"] = duration_cast<microseconds>(record.started - origin).count();
    json["completed"] = record.completed;
    if (record.completed) json["finishedUs"] = duration_cast<microseconds>(record.finished - origin).count();
    return json;
}

// The first of several equal names wins. A missing name and an empty value both give "", so
// callers that must tell them apart pass the present flag.
std::string firstParam(const std::vector<std::pair<std::string, std::string>> &params,
                       const std::string &name, bool *present = nullptr) {
    for (const auto &[key, value] : params) {
        if (key == name) {
            if (present) *present = true;
            return value;
        }
    }
    if (present) *present = false;
    return {};
}

} // namespace

// Picks the action by exact path and method. Reading alerts takes GET, and reading requests or
// stats takes any method but POST; changes take POST. Settings come from the query, while the
// request body carries alerts or the text of a fault body. Each branch checks its input before it
// changes anything, so a refused call leaves the unit as it was.
void UnitSimulator::Impl::serveControl(const httplib::Request &request, httplib::Response &response) {
    const std::string &path = request.path;
    const bool post = request.method == "POST";
    std::string query;
    if (const auto mark = request.target.find('?'); mark != std::string::npos)
        query = request.target.substr(mark + 1);
    const auto params = parseQuery(query);

    if (path == "/__sim/alerts" && request.method == "GET") {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        std::lock_guard lock(mutex);
        for (const auto &alert : alertList) list.push_back(alert);
        reply(response, 200, list);
        return;
    }
    // An unknown address without POST also ends here with 405; with POST it reaches the 404 at the
    // end, as does POST on the two read-only addresses.
    if (!post && path != "/__sim/requests" && path != "/__sim/stats") {
        fail(response, 405, "use POST to change the unit");
        return;
    }
    if (path == "/__sim/alerts") {
        // With exceptions turned off, malformed JSON gives a discarded value, which is neither
        // object nor array and so ends in the 400 below.
        const auto body = nlohmann::ordered_json::parse(request.body, nullptr, false);
        const bool list = body.is_array();
        // The whole array is checked before the first alert is added, so one bad element means
        // that none are taken. An empty array passes and adds nothing.
        if (!body.is_object() &&
            !(list && std::all_of(body.begin(), body.end(), [](const auto &a) { return a.is_object(); }))) {
            fail(response, 400, "the body must be an alert object or an array of them");
            return;
        }
        if (list) {
            for (const auto &alert : body) addAlert(alert);
        } else {
            addAlert(body);
        }
        // Locked only after the additions, and the count is the length of the whole list, not the
        // number just added.
        std::lock_guard lock(mutex);
        reply(response, 200, nlohmann::ordered_json{{"count", alertList.size()}});
    } else if (path == "/__sim/alerts/clear") {
        std::lock_guard lock(mutex);
        alertList.clear();
        reply(response, 200, nlohmann::ordered_json{{"count", 0}});
    } else if (path == "/__sim/enabled") {
        const std::string value = firstParam(params, "value");
        // A missing value reads as "" and is refused here as well.
        if (value != "0" && value != "1") {
            fail(response, 400, "value must be 1 or 0");
            return;
        }
        std::lock_guard lock(mutex);
        options.enabled = value == "1";
        reply(response, 200, nlohmann::ordered_json{{"enabled", options.enabled}});
    } else if (path == "/__sim/credentials") {
        bool hasUser = false, hasPassword = false;
        const std::string user = firstParam(params, "user", &hasUser);
        const std::string password = firstParam(params, "password", &hasPassword);
        // Both names must be present, but either may be empty, so blank credentials can be set on
        // purpose.
        if (!hasUser || !hasPassword) {
            fail(response, 400, "give user and password");
            return;
        }
        std::lock_guard lock(mutex);
        options.user = user;
        options.password = password;
        reply(response, 200, nlohmann::ordered_json::object());
    } else if (path == "/__sim/basic-auth") {
        bool hasUser = false;
        const std::string user = firstParam(params, "user", &hasUser);
        const std::string password = firstParam(params, "password");
        std::lock_guard lock(mutex);
        // The presence of user decides: without it Basic auth is switched off, even if a password
        // came along. A user without a password gets an empty one.
        if (hasUser)
            options.basicAuth = std::make_pair(user, password);
        else
            options.basicAuth.reset();
        reply(response, 200, nlohmann::ordered_json{{"basicAuth", options.basicAuth.has_value()}});
    } else if (path == "/__sim/fault") {
        const std::string kindName = firstParam(params, "kind");
        const auto kind = requestKindFromString(kindName);
        if (!kind && kindName != "all") {
            fail(response, 400,
                 "kind must be all, base, status, alerts, consoleLogin, consoleLogout, consolePage or other");
            return;
        }
        // Starts from the defaults, so settings from earlier calls are not carried over into this
        // fault.
        Fault fault;
        bool bodyGiven = false;
        // Settings are applied in the order written, so a repeated name takes its last value. The
        // first bad one returns before setFault is reached, and nothing is set.
        for (const auto &[name, value] : params) {
            if (name == "kind") continue;
            // Remembers that the name was there, even with an empty value, so that "body=" asks
            // for an empty body and is not overridden by the request's own body below.
            bodyGiven = bodyGiven || name == "body";
            if (const auto error = applyFaultSetting(fault, name, value)) {
                fail(response, 400, *error);
                return;
            }
        }
        if (!bodyGiven && !request.body.empty()) fault.body = request.body;
        if (kind) {
            setFault(*kind, fault);
        } else {
            // Each kind gets its own copy of the fault. A kind added to RequestKind must be added
            // here too, or "all" would miss it.
            for (const auto every :
                 {RequestKind::base, RequestKind::status, RequestKind::alerts, RequestKind::consoleLogin,
                  RequestKind::consoleLogout, RequestKind::consolePage, RequestKind::other})
                setFault(every, fault);
        }
        reply(response, 200, nlohmann::ordered_json{{"kind", kindName}});
    } else if (path == "/__sim/faults/clear") {
        std::lock_guard lock(mutex);
        faults.clear();
        // Dropped together with the faults: a request that already copied a redirecting fault then
        // finds a count of zero and is not redirected.
        redirectsLeft.clear();
        reply(response, 200, nlohmann::ordered_json::object());
    } else if (path == "/__sim/requests" && !post) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        std::lock_guard lock(mutex);
        // Times count from the oldest record still kept, so its startedUs is 0. With no records
        // the value is not used.
        const auto origin =
            records.empty() ? std::chrono::steady_clock::now() : records.front().request.started;
        for (const auto &entry : records) list.push_back(recordJson(entry.request, origin));
        reply(response, 200, list);
    } else if (path == "/__sim/requests/clear") {
        clearRequests();
        reply(response, 200, nlohmann::ordered_json::object());
    } else if (path == "/__sim/stats" && !post) {
        std::lock_guard lock(mutex);
        reply(response, 200,
              nlohmann::ordered_json{{"requests", records.size()},
                                     {"redirectsServed", redirectCount},
                                     {"maxConcurrentRequests", mostInFlight},
                                     {"enabled", options.enabled},
                                     {"alerts", alertList.size()}});
    } else {
        fail(response, 404, "no such control address");
    }
}

} // namespace nubrela::sim
