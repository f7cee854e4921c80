/*
 * Tests the simulated unit's web service, its record of requests, and its starting and stopping,
 * with real clients on the local machine. The service tests change alerts, credentials or the
 * enabled state on the unit object or through the control endpoint, then read the effect from the
 * next answer. The record tests send requests and compare what the unit noted about them,
 * including how many overlapped. The lifecycle tests hold connections open on purpose, to show
 * that stop() does not wait for them. Each test has its own unit, so ids, records and faults start
 * afresh.
 */
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "sim_client.h"

namespace nubrela::sim {
namespace {

using testing::alertTarget;
using testing::fetch;
using testing::post;
using testing::statusTarget;
using Json = nlohmann::ordered_json;

class WebServiceTest : public ::testing::TestWithParam<bool> {
protected:
    // Starts the unit before each test body, over HTTPS when the parameter is true.
    WebServiceTest()
        : unit(UnitOptions{.https = GetParam()}) {
        unit.start();
    }
    UnitSimulator unit;
};

TEST_P(WebServiceTest, AnswersTheBaseStatusAndAlertRequests) {
    EXPECT_EQ(unit.baseUrl(),
              (GetParam() ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(unit.port()));
    unit.addAlert(Json{{"id", 7}, {"device", "Door"}, {"state", "OPEN"}});

    auto base = fetch(unit.baseUrl(), "/");
    ASSERT_TRUE(base) << httplib::to_string(base.error());
    EXPECT_EQ(base->status, 200);

    // A wrong login is still answered with HTTP 200; the refusal is only in the message. The reply
    // to an alert request then has no status member, unlike the reply to a status request.
    struct Case {
        std::string target;
        std::string body;
    };
    // clang-format off
    const Case cases[] = {
        {statusTarget, R"({"response":{"message":"","status":"1"}})"},
        {"/?username=admin&password=nope&nbr=status&format=json",
         R"({"response":{"message":"WRONG_USERNAME_OR_PASSWORD","status":"0"}})"},
        {"/?username=admin&password=nope&getAlert=10&format=json",
         R"({"response":{"message":"WRONG_USERNAME_OR_PASSWORD"}})"},
    };
    // clang-format on
    for (const auto &c : cases) {
        auto answer = fetch(unit.baseUrl(), c.target);
        ASSERT_TRUE(answer) << c.target;
        EXPECT_EQ(answer->status, 200) << c.target;
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json") << c.target;
        EXPECT_EQ(answer->body, c.body) << c.target;
    }

    auto alerts = fetch(unit.baseUrl(), alertTarget);
    ASSERT_TRUE(alerts);
    const auto json = Json::parse(alerts->body);
    EXPECT_EQ(json["count"], 1);
    ASSERT_EQ(json["alerts"].size(), 1u);
    // An id given by the caller is kept, not renumbered.
    EXPECT_EQ(json["alerts"][0]["id"], 7);
    EXPECT_EQ(json["alerts"][0]["device"], "Door");

    unit.setEnabled(false);
    EXPECT_EQ(fetch(unit.baseUrl(), statusTarget)->body, R"({"response":{"message":"","status":"0"}})");
    unit.setCredentials("operator", "s3cret");
    // The target still carries the old login, so the change applies from the next request without
    // a restart.
    EXPECT_EQ(Json::parse(fetch(unit.baseUrl(), statusTarget)->body)["response"]["message"],
              "WRONG_USERNAME_OR_PASSWORD");
}

INSTANTIATE_TEST_SUITE_P(HttpAndHttps, WebServiceTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "https" : "http"; });

TEST(WebService, ServesTheBuildCertificateOverHttps) {
    UnitSimulator unit(UnitOptions{.https = true});
    unit.start();
    httplib::Client client(unit.baseUrl());
    // Only the build's own certificate is trusted here. With verification on, a 200 means that the
    // unit served a certificate which this file vouches for and which is valid for the unit's
    // address.
    client.set_ca_cert_path((defaultCertificateDir() + "/unit.crt").c_str());
    client.enable_server_certificate_verification(true);
    auto answer = client.Get(statusTarget.c_str());
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
}

// Fills the list without starting the unit: alerts can be added and read with no server running.
TEST(WebService, AlertsGetAnIdAndTheUnitsTimeWhenMissing) {
    UnitSimulator unit;
    unit.addAlert(Json{{"device", "A"}});
    unit.addAlert(Json{{"id", 40}, {"time", "2024-01-02 03:04:05"}});
    unit.addAlert(Json::object());
    const auto alerts = unit.alerts();
    ASSERT_EQ(alerts.size(), 3u);
    // The alert was added with "device" alone. Ordered JSON keeps insertion order, so the new id
    // must have been put in front of it and not appended.
    EXPECT_EQ(alerts[0].begin().key(), "id"); // the unit names the alert first
    EXPECT_EQ(alerts[0]["id"], 1);
    EXPECT_TRUE(std::regex_match(alerts[0]["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(alerts[1]["time"], "2024-01-02 03:04:05");
    // The next id follows the 40 given above. Counting the alerts would have given 3.
    EXPECT_EQ(alerts[2]["id"], 41);
    EXPECT_THROW(unit.addAlert(Json::array()), std::invalid_argument);
    unit.clearAlerts();
    EXPECT_TRUE(unit.alerts().empty());
}

TEST(WebService, BasicAuthGuardsTheUnitButNotTheControlEndpoint) {
    // The password itself holds a colon. Basic credentials are split at the first one, so
    // web:pa:ss means user web with password pa:ss.
    UnitSimulator unit(UnitOptions{.basicAuth = std::make_pair("web", "pa:ss")});
    unit.start();
    const std::string right = "Basic d2ViOnBhOnNz"; // web:pa:ss

    // The Bearer row carries the same value as the right login, so only its scheme is wrong. The
    // last row writes the header name in lower case, which HTTP treats as the same name.
    struct Case {
        httplib::Headers headers;
        int status;
    };
    // clang-format off
    const Case cases[] = {
        {{}, 401},
        {{{"Authorization", "Basic d2ViOndyb25n"}}, 401}, // web:wrong
        {{{"Authorization", "Bearer d2ViOnBhOnNz"}}, 401},
        {{{"authorization", right}}, 200},
    };
    // clang-format on
    for (const auto &c : cases) {
        // The last target has a console login in its query, which must not stand in for the Basic
        // credentials.
        for (const auto &target :
             {std::string("/"), statusTarget, alertTarget, std::string("/?username=admin&password=admin")}) {
            auto answer = fetch(unit.baseUrl(), target, c.headers);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, c.status) << target;
            if (c.status == 401) {
                EXPECT_EQ(answer->get_header_value("WWW-Authenticate").rfind("Basic realm=", 0), 0u);
            }
        }
    }
    // Sent without credentials and still accepted. The status of "0" read below shows that the
    // command also took effect.
    EXPECT_EQ(post(unit.baseUrl(), "/__sim/enabled?value=0")->status, 200);
    EXPECT_EQ(
        Json::parse(
            fetch(unit.baseUrl(), statusTarget, {{"Authorization", right}})->body)["response"]["status"],
        "0");

    // Removes the guard while the unit is running, so the next request needs no header.
    unit.setBasicAuth(std::nullopt);
    EXPECT_EQ(fetch(unit.baseUrl(), statusTarget)->status, 200);
}

TEST(RequestRecord, KeepsWhatTheClientSentDecodedAndInOrder) {
    UnitSimulator unit;
    unit.start();
    // A password holding & = a space and an accented letter, percent-encoded as the product does.
    const std::string target = "/?username=admin&password=a%26b%3Dc%20%C3%A8&nbr=status&format=json";
    ASSERT_TRUE(
        fetch(unit.baseUrl(), target, {{"Accept", "application/json"}, {"authorization", "Basic eDp5"}}));
    ASSERT_TRUE(post(unit.baseUrl(), "/__sim/alerts", R"({"device":"X"})"));
    ASSERT_TRUE(fetch(unit.baseUrl(), "/"));

    const auto records = unit.requests();
    // Three requests were sent, but the post to the control endpoint leaves no record.
    ASSERT_EQ(records.size(), 2u) << "control requests are not unit requests";
    const RecordedRequest &status = records[0];
    EXPECT_EQ(status.kind, RequestKind::status);
    EXPECT_EQ(status.method, "GET");
    EXPECT_EQ(status.path, "/");
    // The query is kept as sent, still percent-encoded; only the parameters below are decoded.
    EXPECT_EQ(status.query, "username=admin&password=a%26b%3Dc%20%C3%A8&nbr=status&format=json");
    // Splitting must come before decoding: %26 and %3D become & and =, and a query decoded first
    // would end the password at "a". The bytes C3 A8 are the accented letter in UTF-8.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"username", "admin"}, {"password", "a&b=c \xC3\xA8"}, {"nbr", "status"}, {"format", "json"}};
    EXPECT_EQ(status.paramList, expected);
    // No name occurs twice, so the map holds as many entries as the list.
    EXPECT_EQ(status.params.size(), 4u);
    // Lookup by name ignores case, while the list of headers keeps the spelling the client used,
    // as checked below.
    EXPECT_EQ(status.header("ACCEPT"), "application/json");
    EXPECT_EQ(status.header("Authorization"), "Basic eDp5");
    EXPECT_EQ(status.header("X-Missing"), "");
    const bool nameAsSent = std::any_of(status.headers.begin(), status.headers.end(),
                                        [](const auto &h) { return h.first == "authorization"; });
    EXPECT_TRUE(nameAsSent);
    for (const auto &[name, value] : status.headers)
        EXPECT_NE(name, "REMOTE_ADDR") << "only headers the client sent";
    EXPECT_TRUE(status.completed);
    EXPECT_LE(status.started, status.finished);
    EXPECT_EQ(records[1].kind, RequestKind::base);
    // The client waits for each answer before it sends the next request, so the recorded times
    // must not cross.
    EXPECT_LE(status.finished, records[1].started) << "sequential requests do not overlap";
    EXPECT_EQ(unit.alerts().size(), 1u);

    unit.clearRequests();
    EXPECT_TRUE(unit.requests().empty());
}

TEST(RequestRecord, CountsTheMostRequestsInFlightAtOnce) {
    UnitSimulator unit;
    unit.start();
    // The delay keeps each request open long enough for the three clients to overlap; without it
    // they might be served one after another.
    unit.setFault(RequestKind::status, Fault{.delay = std::chrono::milliseconds(150)});
    std::vector<std::thread> clients;
    for (int i = 0; i < 3; ++i) clients.emplace_back([&] { fetch(unit.baseUrl(), statusTarget); });
    for (auto &client : clients) client.join();
    EXPECT_EQ(unit.maxConcurrentRequests(), 3);

    // Clearing must also reset the highest count, or the 3 from the parallel run would hide the 1
    // expected from the sequential one.
    unit.clearRequests();
    for (int i = 0; i < 3; ++i) fetch(unit.baseUrl(), statusTarget);
    EXPECT_EQ(unit.maxConcurrentRequests(), 1);
    EXPECT_EQ(unit.requests(RequestKind::status).size(), 3u);
}

TEST(Lifecycle, StopCutsHeldConnectionsAndTheUnitCanStartAgain) {
    UnitSimulator unit;
    const int port = unit.start();
    unit.setFault(RequestKind::status, Fault{.neverAnswer = true});
    // Starts as true so that the false expected below can only come from the client's thread. It
    // is read after join(), when that thread has finished writing.
    bool answered = true;
    std::thread client(
        [&] { answered = bool(fetch(unit.baseUrl(), statusTarget, {}, std::chrono::seconds(10))); });
    // An idle connection that never sends a request must not hold stop() either.
    const int idle = testing::connectRaw(port);
    ASSERT_GE(idle, 0);
    while (unit.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // A request is listed when it arrives, before it is answered. The wait above relies on this,
    // so that stop() meets a request which is really being held.
    EXPECT_FALSE(unit.requests()[0].completed);

    const auto before = std::chrono::steady_clock::now();
    unit.stop();
    client.join();
    // The client itself would wait up to ten seconds, so an end within one second comes from
    // stop().
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_FALSE(answered) << "a held request is cut, never answered";
    // Records outlive stop(), and a request that was cut counts as completed.
    EXPECT_TRUE(unit.requests()[0].completed);
    close(idle);
    EXPECT_FALSE(fetch("http://127.0.0.1:" + std::to_string(port), "/", {}, std::chrono::milliseconds(300)));

    // Without this the neverAnswer fault could hold the fetch after the restart as well.
    unit.clearFaults();
    // Asking for the same port again shows that stop() released it.
    EXPECT_EQ(unit.start(port), port);
    EXPECT_TRUE(fetch(unit.baseUrl(), statusTarget));
    // The second call checks that a stopped unit may be stopped again.
    unit.stop();
    unit.stop();
}

TEST(Lifecycle, APortInUseIsAnError) {
    UnitSimulator first;
    const int port = first.start();
    UnitSimulator second;
    // The first unit is still in scope and holds the port. start() must throw and not move to
    // another one.
    EXPECT_THROW(second.start(port), std::runtime_error);
    // Construction and start() are in one expression, so the missing certificate may be reported
    // by either.
    EXPECT_THROW(
        UnitSimulator(
            UnitOptions{.https = true, .certFile = "/nonexistent.crt", .keyFile = "/nonexistent.key"})
            .start(),
        std::runtime_error);
}

} // namespace
} // namespace nubrela::sim
