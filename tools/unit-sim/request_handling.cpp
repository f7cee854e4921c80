/*
 * Answers the unit's HTTP requests. serve passes the /__sim addresses to serveControl; other
 * requests it records, puts through the fault set for their kind, and hands to normalAnswer if no
 * fault has settled them. What must happen after the library has made its answer waits in a
 * thread-local PendingAnswer until finishAnswer applies it, so both must run on the same thread.
 * Records, faults, sessions, alerts and options are shared between threads under one mutex, and
 * the methods here that need it lock it themselves, so their callers release it first.
 */
#include <algorithm>
#include <cstdio>
#include <random>

#include "basic_auth.h"
#include "connection_abort.h"
#include "console_pages.h"
#include "query_text.h"
#include "service_answers.h"
#include "tls_session_marks.h"
#include "unit_simulator_impl.h"

namespace nubrela::sim {
namespace {

constexpr const char *htmlType = "text/html; charset=utf-8";
constexpr const char *sessionCookie = "nbrsim_session";

// What the handler wants of the answer once the library has finished making it. The library
// gzips some content types and adds "text/plain" to a body without one; both are undone after.
struct PendingAnswer {
    // The simulator that filled this in; finishAnswer leaves alone what belongs to another one.
    const void *owner = nullptr;
    // The record still to be marked finished; empty for control requests and once abandon has
    // finished it.
    std::optional<std::uint64_t> record;
    std::optional<std::string> contentType; // "" = no Content-Type header at all
};
thread_local PendingAnswer pending;

// cpp-httplib adds these entries to the request headers itself; the client did not send them, so
// they are kept out of the record.
bool isLibraryHeader(const std::string &name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

bool has(const RecordedRequest &record, const std::string &name) {
    return record.params.count(name) > 0;
}

// The first match wins, so the order matters: "/?nbr=1&username=x&password=y" is a status request
// that carries a login, not a console login. On "/" the unit is asked for its base page only when
// there are no parameters at all.
RequestKind classify(const RecordedRequest &record) {
    const std::string &path = record.path;
    if (path == "/") {
        if (has(record, "nbr")) return RequestKind::status;
        if (has(record, "getAlert")) return RequestKind::alerts;
        if (has(record, "logout")) return RequestKind::consoleLogout;
        if (has(record, "username") || has(record, "password")) return RequestKind::consoleLogin;
        return record.paramList.empty() ? RequestKind::base : RequestKind::consolePage;
    }
    if (path == "/mobile/" || path == "/mobile" || path == "/mobile/control.php") {
        if (has(record, "logout")) return RequestKind::consoleLogout;
        if (has(record, "username") || has(record, "password")) return RequestKind::consoleLogin;
        return RequestKind::consolePage;
    }
    if (path.rfind("/sim-console/", 0) == 0) return RequestKind::consolePage;
    return RequestKind::other;
}

RecordedRequest recordOf(const httplib::Request &request) {
    RecordedRequest record;
    // Taken before any parsing, so the start time lies as close to the arrival as possible.
    record.started = std::chrono::steady_clock::now();
    record.method = request.method;
    record.path = request.path;
    if (const auto mark = request.target.find('?'); mark != std::string::npos)
        record.query = request.target.substr(mark + 1);
    record.paramList = parseQuery(record.query);
    for (const auto &[name, value] : record.paramList) record.params.emplace(name, value);
    for (const auto &[name, value] : request.headers) {
        if (!isLibraryHeader(name)) record.headers.emplace_back(name, value);
    }
    record.kind = classify(record);
    // Null on plain HTTP, where the TLS fields keep their defaults.
    if (request.ssl) {
        record.tlsSessionOffered = sessionWasOffered(request.ssl);
        record.tlsSessionResumed = SSL_session_reused(request.ssl) == 1;
    }
    return record;
}

void answer(httplib::Response &response, int status, std::string body, std::string contentType) {
    answerWith(response, status, std::move(body), std::move(contentType));
}

// Four random numbers of eight hexadecimal digits each, padded with zeros, give 32 characters. The
// buffer has a ninth place for the terminator.
std::string newSessionToken() {
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        token += part;
    }
    return token;
}

// Goes through all Cookie headers and the pieces between semicolons: in "a=1; nbrsim_session=ab12"
// the second piece loses its leading space, matches the prefix and gives "ab12". No such cookie
// gives an empty string.
std::string sessionOf(const httplib::Request &request) {
    const std::string prefix = std::string(sessionCookie) + "=";
    for (std::size_t i = 0, n = request.get_header_value_count("Cookie"); i < n; ++i) {
        const std::string cookies = request.get_header_value("Cookie", i);
        std::size_t at = 0;
        while (at < cookies.size()) {
            // Without a further ";" find gives npos, which min turns into the end of the text, so
            // the last piece is read and the loop ends.
            const auto end = std::min(cookies.find(';', at), cookies.size());
            auto piece = cookies.substr(at, end - at);
            piece.erase(0, piece.find_first_not_of(' '));
            if (piece.rfind(prefix, 0) == 0) return piece.substr(prefix.size());
            at = end + 1;
        }
    }
    return {};
}

} // namespace

// The type goes into the pending answer, not into a header, so that the library does not act on
// it. This works only on the thread that is running the handler.
void answerWith(httplib::Response &response, int status, std::string body, std::string contentType) {
    response.status = status;
    response.body = std::move(body);
    pending.contentType = std::move(contentType);
}

void UnitSimulator::Impl::serve(const httplib::Request &request, httplib::Response &response) {
    // Server threads serve many requests, so whatever the previous one left behind is cleared
    // first.
    pending = PendingAnswer{this, std::nullopt, std::nullopt};
    if (request.path == "/__sim" || request.path.rfind("/__sim/", 0) == 0) {
        serveControl(request, response);
        return;
    }

    const RecordedRequest record = recordOf(request);
    Fault fault;
    // The fault's body is copied once, straight into the answer: a simulator in the process of a
    // memory benchmark counts against it.
    std::optional<std::string> body;
    {
        // The request is recorded before any fault is played out, so one that is held or cut off
        // shows up in the records too.
        std::lock_guard lock(mutex);
        const std::uint64_t id = nextRecordId++;
        records.push_back(Entry{id, record});
        pending.record = id;
        // Counts this request first and then compares, so the peak includes it.
        mostInFlight = std::max(mostInFlight, ++inFlight);
        if (const auto found = faults.find(record.kind); found != faults.end()) {
            // The body is moved out of the stored fault, the rest is copied without it, and the
            // assignment after that gives the stored fault its body back. That assignment is the
            // one copy.
            std::swap(body, found->second.body);
            fault = found->second;
            found->second.body = body;
        }
    }

    // The faults below apply in a fixed order, and the delay can go together with any of the
    // others: with a reset, the request waits first and is cut off afterwards.
    if (fault.delay.count() > 0) {
        std::unique_lock lock(mutex);
        // Gives true only when the simulator is stopping, false when the delay has simply passed.
        // The lock is released before abandon, because finishRecord takes the same mutex.
        if (wake.wait_for(lock, fault.delay, [this] { return stopping; })) {
            lock.unlock();
            abandon(request, false);
            return;
        }
    }
    if (fault.holdUntilCleared) {
        std::unique_lock lock(mutex);
        // Looks at the stored fault on each check, since the local copy cannot change.
        wake.wait(lock, [&] {
            const auto now = faults.find(record.kind);
            return stopping || now == faults.end() || !now->second.holdUntilCleared;
        });
        if (stopping) {
            lock.unlock();
            abandon(request, false);
            return;
        }
    }
    if (fault.neverAnswer) {
        std::unique_lock lock(mutex);
        // Nothing but a stop ends this wait; the connection is then closed in an orderly way
        // without an answer.
        wake.wait(lock, [this] { return stopping; });
        lock.unlock();
        abandon(request, false);
        return;
    }
    if (fault.resetConnection) {
        abandon(request, true);
        return;
    }
    // takeRedirect uses up one redirect, so it is asked only when there is a target. Once they are
    // used up, the request goes on to the body or the normal answer.
    if (fault.redirectTo && takeRedirect(record.kind)) {
        response.set_redirect(*fault.redirectTo, 302);
        pending.contentType = "";
        return;
    }
    // A fault body replaces the normal answer altogether, including its Basic auth check.
    if (body) {
        answer(response, fault.statusCode.value_or(200), std::move(*body), fault.contentType);
        return;
    }
    normalAnswer(request, response, record);
    // With a status but no body, the normal headers and body stay and only the code changes.
    if (fault.statusCode) response.status = *fault.statusCode;
}

// Runs after the library has completed the response. An unset content type leaves the library's
// header as it is, an empty one removes it and any other replaces it.
void UnitSimulator::Impl::finishAnswer(httplib::Response &response) {
    if (pending.owner != this) return;
    if (pending.contentType) {
        // Erased first because set_header adds an entry next to an existing one instead of
        // replacing it.
        response.headers.erase("Content-Type");
        if (!pending.contentType->empty()) response.set_header("Content-Type", *pending.contentType);
    }
    if (pending.record) finishRecord(*pending.record);
    pending = PendingAnswer{};
}

// The running count goes down even if the record has been cleared meanwhile, and it never drops
// below zero.
void UnitSimulator::Impl::finishRecord(std::uint64_t id) {
    std::lock_guard lock(mutex);
    inFlight = std::max(0, inFlight - 1);
    for (auto &entry : records) {
        if (entry.id == id) {
            entry.request.finished = std::chrono::steady_clock::now();
            entry.request.completed = true;
            break;
        }
    }
}

// Ends the request without an answer. With TLS the descriptor comes from the SSL object; otherwise
// the socket is looked up by its port and peer address.
void UnitSimulator::Impl::abandon(const httplib::Request &request, bool reset) {
    int fd = -1;
    if (request.ssl)
        fd = SSL_get_fd(request.ssl);
    else
        fd = findConnectionSocket(request.local_port, request.remote_addr, request.remote_port);
    // Recorded as finished first, so that whoever sees the connection end also sees the record say so.
    if (pending.record) finishRecord(*pending.record);
    // Otherwise finishAnswer would finish the same record again and lower the running count twice.
    pending.record.reset();
    abortConnection(fd, reset);
}

// Zero means no redirect, a positive count is used up, and a negative one never runs out: 2 gives
// two redirects and then false. A kind without an entry is created with zero.
bool UnitSimulator::Impl::takeRedirect(RequestKind kind) {
    std::lock_guard lock(mutex);
    int &left = redirectsLeft[kind];
    if (left == 0) return false;
    if (left > 0) --left;
    ++redirectCount;
    return true;
}

bool UnitSimulator::Impl::hasSession(const httplib::Request &request) const {
    const std::string token = sessionOf(request);
    std::lock_guard lock(mutex);
    return !token.empty() && sessions.count(token) > 0;
}

void UnitSimulator::Impl::normalAnswer(const httplib::Request &request, httplib::Response &response,
                                       const RecordedRequest &record) {
    bool authorized = true;
    bool loginAccepted = false;
    bool enabled = false;
    std::vector<nlohmann::ordered_json> alerts;
    {
        // Everything needed is copied under one lock, so the answer is built from a single state.
        // The lock ends with this block because hasSession and serveConsole take it again.
        std::lock_guard lock(mutex);
        if (options.basicAuth) {
            authorized = basicAuthorizationMatches(record.header("Authorization"), options.basicAuth->first,
                                                   options.basicAuth->second);
        }
        // Both parameters must be present: param gives "" for a missing one, which would otherwise
        // match blank credentials.
        loginAccepted = has(record, "username") && has(record, "password") &&
                        record.param("username") == options.user &&
                        record.param("password") == options.password;
        enabled = options.enabled;
        alerts = alertList;
    }
    if (!authorized) {
        response.set_header("WWW-Authenticate", "Basic realm=\"Control unit\", charset=\"UTF-8\"");
        answer(response, 401, unauthorizedPageHtml(), htmlType);
        return;
    }
    switch (record.kind) {
    // A wrong login does not change the HTTP status here; it is passed on to the answer's content.
    case RequestKind::status: answer(response, 200, statusAnswer(loginAccepted, enabled), kJsonType); return;
    case RequestKind::alerts: answer(response, 200, alertAnswer(loginAccepted, alerts), kJsonType); return;
    case RequestKind::base:
        // The same address shows the console once a session exists. A request of this kind has no
        // parameters, so there is no login to pass on.
        if (hasSession(request))
            serveConsole(request, response, record, false);
        else
            answer(response, 200, basePageHtml(), htmlType);
        return;
    case RequestKind::consoleLogin:
    case RequestKind::consoleLogout:
    case RequestKind::consolePage: serveConsole(request, response, record, loginAccepted); return;
    case RequestKind::other: break;
    }
    answer(response, 404, notFoundPageHtml(), htmlType);
}

// Settles the fixed /sim-console/ addresses first, then logout and login. What is left needs a
// session and gets the console page, or the login form without one.
void UnitSimulator::Impl::serveConsole(const httplib::Request &request, httplib::Response &response,
                                       const RecordedRequest &record, bool loginAccepted) {
    const bool mobile = record.path.rfind("/mobile", 0) == 0;
    if (record.path == "/sim-console/alerts") {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        std::lock_guard lock(mutex);
        for (const auto &alert : alertList) list.push_back(alert);
        answer(response, 200, nlohmann::ordered_json{{"alerts", list}}.dump(), kJsonType);
        return;
    }
    if (record.path == "/sim-console/opened") {
        answer(response, 200, openedPageHtml(), htmlType);
        return;
    }
    if (record.path.rfind("/sim-console/", 0) == 0) {
        answer(response, 404, notFoundPageHtml(), htmlType);
        return;
    }

    // Browsers do not send a Secure cookie back over plain HTTP, so the session would be lost
    // there.
    const std::string secure = options.https ? "; Secure" : "";
    if (record.kind == RequestKind::consoleLogout) {
        const std::string token = sessionOf(request);
        {
            std::lock_guard lock(mutex);
            // Erasing an unknown or empty token does nothing, so logging out without a session
            // gives the same page.
            sessions.erase(token);
        }
        // Max-Age=0 makes the browser drop the cookie; the path has to match the one used at
        // login.
        response.set_header("Set-Cookie",
                            std::string(sessionCookie) + "=; Path=/; Max-Age=0; HttpOnly" + secure);
        answer(response, 200, loggedOutPageHtml(mobile), htmlType);
        return;
    }
    if (record.kind == RequestKind::consoleLogin) {
        if (!loginAccepted) {
            answer(response, 200, loginPageHtml(mobile, "Wrong username or password"), htmlType);
            return;
        }
        // After a good login the console page follows in this same answer. The new cookie is not
        // in the request yet, which is why hasSession is asked only on the other path.
        const std::string token = newSessionToken();
        {
            std::lock_guard lock(mutex);
            sessions.insert(token);
        }
        response.set_header("Set-Cookie", std::string(sessionCookie) + "=" + token +
                                              "; Path=/; HttpOnly; SameSite=Lax" + secure);
    } else if (!hasSession(request)) {
        answer(response, 200, loginPageHtml(mobile, ""), htmlType);
        return;
    }

    ConsolePage page;
    page.mobile = mobile;
    // Left unset when the parameter is missing, while "view=" sets an empty view.
    if (has(record, "view")) page.view = record.param("view");
    // The Host header keeps links on the name and port the browser used. Without it the bind
    // address and the bound port take its place.
    const std::string host = request.get_header_value("Host");
    page.origin = std::string(options.https ? "https://" : "http://") +
                  (host.empty() ? options.bindAddress + ":" + std::to_string(boundPort.load()) : host);
    {
        std::lock_guard lock(mutex);
        page.alerts = alertList;
    }
    answer(response, 200, consolePageHtml(page), htmlType);
}

} // namespace nubrela::sim
