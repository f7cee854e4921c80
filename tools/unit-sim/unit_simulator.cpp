/*
 * Runs an HTTP or HTTPS server on a listener thread and lets tests change its state while it runs.
 * start() builds and binds the server before handing it to that thread, and each request is passed
 * on to serve(). Alerts, faults, counts and records are guarded by one mutex, while a second one,
 * held throughout start() and stop(), keeps those two from overlapping. Calls that change or clear
 * faults, and stop(), also notify the condition variable, so that waiting answers look at the
 * state again.
 */
#include "unit_simulator.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/socket.h>

#include "connection_abort.h"
#include "service_answers.h"
#include "tls_session_marks.h"
#include "unit_simulator_impl.h"

#ifndef NUBRELA_SIM_CERT_DIR
#define NUBRELA_SIM_CERT_DIR ""
#endif

namespace nubrela::sim {
namespace {

// A wildcard address is for listening, so clients are given loopback instead. An IPv6 address
// needs brackets to keep its colons apart from the port: "::1" becomes "[::1]".
std::string hostForUrl(const std::string &bindAddress) {
    if (bindAddress.empty() || bindAddress == "0.0.0.0") return "127.0.0.1";
    if (bindAddress == "::") return "[::1]";
    if (bindAddress.find(':') != std::string::npos) return "[" + bindAddress + "]";
    return bindAddress;
}

} // namespace

std::string defaultCertificateDir() {
    // A variable that is set but empty counts as unset.
    if (const char *dir = std::getenv("NUBRELA_TEST_CERT_DIR"); dir && *dir) return dir;
    return NUBRELA_SIM_CERT_DIR;
}

UnitSimulator::Impl::Impl(UnitOptions unitOptions)
    : options(std::move(unitOptions)) {}

int UnitSimulator::Impl::start(int port) {
    std::lock_guard life(lifecycle);
    // A second start keeps the running server and returns its port, whatever port was asked for.
    if (server) return boundPort;
    ignoreBrokenPipes();

    // Stays local until the port is bound, so an exception before that leaves server null and
    // start() can be called again.
    std::unique_ptr<httplib::Server> created;
    if (options.https) {
        const std::string cert =
            options.certFile.empty() ? defaultCertificateDir() + "/unit.crt" : options.certFile;
        const std::string key =
            options.keyFile.empty() ? defaultCertificateDir() + "/unit.key" : options.keyFile;
        auto secure = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        // The library's constructor does not throw on a bad certificate or key; it only reports it
        // here.
        if (!secure->is_valid())
            throw std::runtime_error("cannot load the certificate " + cert + " and its key " + key);
        // Installed before the listener runs, so that the very first handshake is noted too.
        noteOfferedSessions(secure->ssl_context());
        created = std::move(secure);
    } else {
        created = std::make_unique<httplib::Server>();
    }
    // At least one worker, since a pool of none would never serve a connection. The library takes
    // ownership of the returned pool.
    created->new_task_queue = [threads = std::max<std::size_t>(1, options.workerThreads)] {
        return new httplib::ThreadPool(threads);
    };
    // A unit answers at once; without this, a TLS answer written in pieces waits on the client's
    // delayed acknowledgement for tens of milliseconds.
    created->set_tcp_nodelay(true);
    // Plain SO_REUSEADDR: the library's default SO_REUSEPORT would let two simulators share a port.
    created->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const httplib::Server::Handler handler =
        [this](const httplib::Request &request, httplib::Response &response) { serve(request, response); };
    created->Get(".*", handler);
    created->Post(".*", handler);
    created->Put(".*", handler);
    created->Patch(".*", handler);
    created->Delete(".*", handler);
    created->Options(".*", handler);
    // The library refuses a POST without Content-Length before any handler runs (curl -X POST
    // sends none); requests without a body are therefore served before it looks for one.
    created->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        // A request that announces a body goes on to the library, which reads it and then calls
        // the handler above. The others are answered here and marked as handled, so serve() does
        // not run twice for one request.
        if (request.has_header("Content-Length") || request.has_header("Transfer-Encoding"))
            return httplib::Server::HandlerResponse::Unhandled;
        serve(request, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    created->set_post_routing_handler(
        [this](const httplib::Request &, httplib::Response &response) { finishAnswer(response); });

    {
        std::lock_guard lock(mutex);
        // Takes back the flag that an earlier stop() left set. Records, alerts and faults survive
        // a restart; only these counts begin again.
        stopping = false;
        inFlight = 0;
        mostInFlight = 0;
        redirectCount = 0;
    }
    int bound = -1;
    // Binding is done on the caller's thread, so that a port already in use becomes an exception
    // from start() instead of a failure inside the listener.
    if (port == 0)
        bound = created->bind_to_any_port(options.bindAddress);
    else if (created->bind_to_port(options.bindAddress, port))
        bound = port;
    if (bound <= 0)
        throw std::runtime_error("cannot listen on " + options.bindAddress + " port " + std::to_string(port));

    server = std::move(created);
    boundPort = bound;
    // Must be reset before the thread starts: a true left over from the previous run would end the
    // wait below at once.
    listenerDone = false;
    // The raw pointer stays valid because server is only reset after this thread has been joined.
    listener = std::thread([this, listening = server.get()] {
        listening->listen_after_bind();
        listenerDone = true;
    });
    // A stop() issued before the listening loop runs would be lost: wait until it runs.
    while (!server->is_running() && !listenerDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above ended because the listener returned, so the join does not block. State goes
    // back to stopped before the exception leaves.
    if (!server->is_running()) {
        listener.join();
        server.reset();
        boundPort = -1;
        throw std::runtime_error("the server on port " + std::to_string(bound) + " did not start");
    }
    return bound;
}

void UnitSimulator::Impl::stop() {
    std::lock_guard life(lifecycle);
    if (!server) return;
    {
        // Changed under the mutex, so that a thread which checks the flag under it before waiting
        // cannot miss the notification that follows.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    server->stop();
    // Idle keep-alive and half-open connections would hold their worker for the library's
    // read time-out; ending them wakes the workers at once.
    while (!listenerDone) {
        shutdownConnectionsOnPort(boundPort);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The thread still uses the server until it ends, so the join has to come before the reset.
    listener.join();
    server.reset();
    boundPort = -1;
    std::lock_guard lock(mutex);
    inFlight = 0;
}

void UnitSimulator::Impl::setFault(RequestKind kind, Fault fault) {
    std::lock_guard lock(mutex);
    // The count is kept apart from the fault and filled up on each call, so setting the same fault
    // again starts its redirects over.
    redirectsLeft[kind] = fault.redirectTimes;
    faults[kind] = std::move(fault);
    wake.notify_all(); // answers held by the fault before go on
}

// Ids the caller gives are kept, and the counter moves past them. From a counter of 1, an alert
// without an id gets 1, one with id 7 moves the counter to 8, a later one with id 3 leaves it
// there, and the next without an id gets 8. An id that is not an integer does not touch the
// counter.
void UnitSimulator::Impl::addAlert(nlohmann::ordered_json alert) {
    if (!alert.is_object()) throw std::invalid_argument("an alert must be a JSON object");
    std::lock_guard lock(mutex);
    if (const auto id = alert.find("id"); id == alert.end()) {
        // ordered_json appends new names at the end, so the object is rebuilt to put "id" first.
        nlohmann::ordered_json numbered{{"id", nextAlertId++}};
        for (auto &[name, value] : alert.items()) numbered[name] = value;
        alert = std::move(numbered);
    } else if (id->is_number_integer() && id->get<long long>() >= nextAlertId) {
        nextAlertId = id->get<long long>() + 1;
    }
    if (!alert.contains("time")) alert["time"] = unitTimeNow();
    alertList.push_back(std::move(alert));
}

void UnitSimulator::Impl::clearRequests() {
    std::lock_guard lock(mutex);
    records.clear();
    // Requests still in flight count towards the new maximum: with three held at this moment it
    // restarts at 3, not 0.
    mostInFlight = inFlight;
    redirectCount = 0;
}

UnitSimulator::UnitSimulator(UnitOptions options)
    : impl(std::make_unique<Impl>(std::move(options))) {}

// The listener must be joined before impl goes, because destroying a std::thread that is still
// joinable ends the process.
UnitSimulator::~UnitSimulator() {
    stop();
}

int UnitSimulator::start(int port) {
    return impl->start(port);
}

void UnitSimulator::stop() {
    impl->stop();
}

// boundPort is atomic and -1 while stopped, so this and port() need no lock and do not wait for a
// start() or stop() in progress.
bool UnitSimulator::isRunning() const {
    return impl->boundPort > 0;
}

int UnitSimulator::port() const {
    return impl->boundPort;
}

// Useful only while the server runs; when stopped, the port part reads -1.
std::string UnitSimulator::baseUrl() const {
    return std::string(impl->options.https ? "https://" : "http://") + hostForUrl(impl->options.bindAddress) +
           ":" + std::to_string(impl->boundPort);
}

void UnitSimulator::setEnabled(bool enabled) {
    std::lock_guard lock(impl->mutex);
    impl->options.enabled = enabled;
}

void UnitSimulator::setCredentials(std::string user, std::string password) {
    std::lock_guard lock(impl->mutex);
    impl->options.user = std::move(user);
    impl->options.password = std::move(password);
}

void UnitSimulator::setBasicAuth(std::optional<std::pair<std::string, std::string>> credentials) {
    std::lock_guard lock(impl->mutex);
    impl->options.basicAuth = std::move(credentials);
}

void UnitSimulator::setFault(RequestKind kind, Fault fault) {
    impl->setFault(kind, std::move(fault));
}

// Each kind gets its own copy and its own redirect count, so redirectTimes 2 means two for each
// kind. The lock is taken anew for each one, so a request arriving meanwhile may meet the new
// fault on some kinds and the old state on others. A new RequestKind has to be added to this list.
void UnitSimulator::setFaultForAll(Fault fault) {
    for (const auto kind :
         {RequestKind::base, RequestKind::status, RequestKind::alerts, RequestKind::consoleLogin,
          RequestKind::consoleLogout, RequestKind::consolePage, RequestKind::other})
        impl->setFault(kind, fault);
}

// The fault and its redirect count go together under one lock, and the notification lets answers
// held by the fault go on.
void UnitSimulator::clearFault(RequestKind kind) {
    std::lock_guard lock(impl->mutex);
    impl->faults.erase(kind);
    impl->redirectsLeft.erase(kind);
    impl->wake.notify_all();
}

void UnitSimulator::clearFaults() {
    std::lock_guard lock(impl->mutex);
    impl->faults.clear();
    impl->redirectsLeft.clear();
    impl->wake.notify_all();
}

void UnitSimulator::addAlert(nlohmann::ordered_json alert) {
    impl->addAlert(std::move(alert));
}

void UnitSimulator::clearAlerts() {
    std::lock_guard lock(impl->mutex);
    impl->alertList.clear();
}

std::vector<nlohmann::ordered_json> UnitSimulator::alerts() const {
    std::lock_guard lock(impl->mutex);
    return impl->alertList;
}

// Copies under the lock, so the caller's list stays as it was while workers add records. Requests
// still in flight are included.
std::vector<RecordedRequest> UnitSimulator::requests() const {
    std::lock_guard lock(impl->mutex);
    std::vector<RecordedRequest> copy;
    copy.reserve(impl->records.size());
    for (const auto &entry : impl->records) copy.push_back(entry.request);
    return copy;
}

std::vector<RecordedRequest> UnitSimulator::requests(RequestKind kind) const {
    std::lock_guard lock(impl->mutex);
    std::vector<RecordedRequest> copy;
    for (const auto &entry : impl->records) {
        if (entry.request.kind == kind) copy.push_back(entry.request);
    }
    return copy;
}

void UnitSimulator::clearRequests() {
    impl->clearRequests();
}

int UnitSimulator::redirectsServed() const {
    std::lock_guard lock(impl->mutex);
    return impl->redirectCount;
}

int UnitSimulator::maxConcurrentRequests() const {
    std::lock_guard lock(impl->mutex);
    return impl->mostInFlight;
}

} // namespace nubrela::sim
