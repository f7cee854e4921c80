#pragma once

// The simulator's inside, shared by the request handling and the control endpoint.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <httplib.h>

#include "unit_simulator.h"

namespace nubrela::sim {

// The type every JSON answer of the simulated unit is sent with.
inline constexpr const char *kJsonType = "application/json";

// Sets the answer's status and body; the Content-Type is put in exactly as given ("" = none) after
// the library has made the answer, so that it neither compresses the body nor adds its own type.
void answerWith(httplib::Response &response, int status, std::string body, std::string contentType);

class UnitSimulator::Impl {
public:
    explicit Impl(UnitOptions options);

    int start(int port);
    void stop();

    // Every request of the server goes through here, on one of the server's worker threads.
    void serve(const httplib::Request &request, httplib::Response &response);
    // Runs after the answer is made and before it is written.
    void finishAnswer(httplib::Response &response);
    void serveControl(const httplib::Request &request, httplib::Response &response);

    void setFault(RequestKind kind, Fault fault);
    void addAlert(nlohmann::ordered_json alert);
    void clearRequests();

    struct Entry {
        std::uint64_t id = 0;
        RecordedRequest request;
    };

    mutable std::mutex mutex; // guards everything below except the lifecycle members
    std::condition_variable wake;
    UnitOptions options;
    bool stopping = false;
    std::map<RequestKind, Fault> faults;
    std::map<RequestKind, int> redirectsLeft;
    std::vector<nlohmann::ordered_json> alertList;
    long long nextAlertId = 1;
    std::deque<Entry> records;
    std::uint64_t nextRecordId = 1;
    int inFlight = 0;
    int mostInFlight = 0;
    int redirectCount = 0;
    std::set<std::string> sessions;

    std::mutex lifecycle; // serialises start and stop
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::atomic<bool> listenerDone{false};
    std::atomic<int> boundPort{-1};

private:
    void normalAnswer(const httplib::Request &request, httplib::Response &response,
                      const RecordedRequest &record);
    void serveConsole(const httplib::Request &request, httplib::Response &response,
                      const RecordedRequest &record, bool loginAccepted);
    bool takeRedirect(RequestKind kind);
    void finishRecord(std::uint64_t id);
    void abandon(const httplib::Request &request, bool reset);
    bool hasSession(const httplib::Request &request) const;
};

} // namespace nubrela::sim
