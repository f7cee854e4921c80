#pragma once

// A real HTTP/HTTPS server on loopback that stands in for a control unit: the JSON web service,
// optional Basic authentication, the web console pages and the fault modes that tests need.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace nubrela::sim {

enum class RequestKind { base, status, alerts, consoleLogin, consoleLogout, consolePage, other };

// "base", "status", "alerts", "consoleLogin", "consoleLogout", "consolePage", "other".
std::string_view toString(RequestKind kind);
std::optional<RequestKind> requestKindFromString(std::string_view name);

struct RecordedRequest {
    std::chrono::steady_clock::time_point started{};  // the request had been read in full
    std::chrono::steady_clock::time_point finished{}; // its answer was handed over, or it was aborted
    bool completed = false;                           // false while it is still in flight
    std::string method{}, path{}, query{};            // path decoded; query = raw text after '?'
    std::multimap<std::string, std::string> params{}; // decoded query parameters
    std::vector<std::pair<std::string, std::string>> paramList{}; // decoded, in order of appearance
    std::vector<std::pair<std::string, std::string>> headers{};   // names as sent
    RequestKind kind = RequestKind::other;
    // Over https: the client's hello offered an earlier session, and the server took it up (no
    // certificate exchange, no full handshake).
    bool tlsSessionOffered = false;
    bool tlsSessionResumed = false;

    // The first value of that header, name compared without regard to case; "" when missing.
    std::string header(const std::string &nameCaseInsensitive) const;
    // The first value of that query parameter; "" when missing.
    std::string param(const std::string &name) const;
};

// What the server does instead of (or before) its normal answer.
struct Fault {
    std::chrono::milliseconds delay{0};           // wait this long before answering
    bool neverAnswer = false;                     // hold the connection open, never answer (until stop())
    bool holdUntilCleared = false;                // hold the answer until this fault is cleared or replaced
    std::optional<int> statusCode{};              // answer this status with the normal or the given body
    std::optional<std::string> body{};            // answer this body ...
    std::string contentType = "application/json"; // ... with exactly this Content-Type (empty = none)
    std::optional<std::string> redirectTo{};      // absolute URL to send a 302 to; counted
    int redirectTimes = 1;                        // redirects in a row, then the normal answer; -1 = always
    bool resetConnection = false;                 // close the socket abruptly (RST) without an answer
};

struct UnitOptions {
    bool https = false;
    std::string certFile{}, keyFile{}; // default: defaultCertificateDir() + "/unit.crt" | "/unit.key"
    std::string bindAddress = "127.0.0.1";
    std::string user = "admin", password = "admin";
    bool enabled = true; // status "1" or "0"
    // When set: 401 with a Basic challenge unless the request carries these credentials.
    std::optional<std::pair<std::string, std::string>> basicAuth{};
    // Requests it can hold at once: enough for the concurrency tests' held connections and a
    // browser's parallel loads; a rig of hundreds of units in one process takes fewer.
    std::size_t workerThreads = 32;
};

class UnitSimulator {
public:
    explicit UnitSimulator(UnitOptions options = {});
    ~UnitSimulator();
    UnitSimulator(const UnitSimulator &) = delete;
    UnitSimulator &operator=(const UnitSimulator &) = delete;

    // Binds (port 0 = any free port), returns the bound port once it really accepts connections.
    // Throws std::runtime_error when it cannot bind or load its certificate.
    int start(int port = 0);
    void stop(); // never hangs: held and half-open connections are cut
    bool isRunning() const;
    int port() const;
    std::string baseUrl() const; // e.g. "https://127.0.0.1:PORT"

    void setEnabled(bool enabled);
    void setCredentials(std::string user, std::string password);
    void setBasicAuth(std::optional<std::pair<std::string, std::string>> credentials);

    void setFault(RequestKind kind, Fault fault);
    void setFaultForAll(Fault fault);
    void clearFault(RequestKind kind);
    void clearFaults();

    // An object; a missing "id" gets a fresh number, a missing "time" gets now as
    // "YYYY-MM-DD HH:MM:SS". Throws std::invalid_argument for anything but an object.
    void addAlert(nlohmann::ordered_json alert);
    void clearAlerts();
    std::vector<nlohmann::ordered_json> alerts() const;

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(RequestKind kind) const;
    void clearRequests();              // also restarts the two counts below
    int redirectsServed() const;       // redirects answered since start/clearRequests
    int maxConcurrentRequests() const; // most unit requests in flight at once since start/clearRequests

    class Impl;

private:
    std::unique_ptr<Impl> impl;
};

// $NUBRELA_TEST_CERT_DIR when set, else the folder the build generated the certificate in.
std::string defaultCertificateDir();

} // namespace nubrela::sim
