/*
 * Checks that faults set on the simulated unit reach a client as real HTTP answers or connection
 * failures. A table of faults runs over HTTP and HTTPS: each is set for the status kind, one
 * status request is sent and timed, and the case's own check judges the result. The other tests
 * look closer at a reset on a raw socket, at the counting of redirects, and at the control
 * endpoint that sets faults over HTTP. Faults are state of the unit that lasts from one request to
 * the next, so the order of calls inside a test matters.
 */
#include <cerrno>
#include <functional>
#include <sys/time.h>

#include <gtest/gtest.h>

#include "sim_client.h"

namespace nubrela::sim {
namespace {

using std::chrono::milliseconds;
using testing::fetch;
using testing::statusTarget;
using Clock = std::chrono::steady_clock;

const std::string normalStatus = R"({"response":{"message":"","status":"1"}})";

// One row of the table. The check also gets the time the request took, because a delay leaves the
// answer itself unchanged.
struct FaultCase {
    std::string name;
    Fault fault;
    std::function<void(const httplib::Result &, Clock::duration took)> check;
};

class FaultModesTest : public ::testing::TestWithParam<bool> {
protected:
    // The parameter chooses HTTPS (true) or plain HTTP. The unit is already listening when a test
    // body begins.
    FaultModesTest()
        : unit(UnitOptions{.https = GetParam()}) {
        unit.start();
    }
    UnitSimulator unit;
};

TEST_P(FaultModesTest, EachModeChangesTheAnswerAsSet) {
    // clang-format off
    const std::vector<FaultCase> cases = {
        {"delay", Fault{.delay = milliseconds(60)},
         [](const httplib::Result &r, Clock::duration took) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->body, normalStatus);
             // Only a lower bound, since a busy machine may add any amount of time to the delay.
             EXPECT_GE(took, milliseconds(60));
         }},
        {"status code with the normal body", Fault{.statusCode = 503},
         [](const httplib::Result &r, Clock::duration) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->status, 503);
             EXPECT_EQ(r->body, normalStatus);
             EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
         }},
        {"malformed body with a chosen charset",
         Fault{.body = "{\"response\": \xE8", .contentType = "text/html; charset=ISO-8859-1"},
         [](const httplib::Result &r, Clock::duration) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->status, 200);
             // The byte E8 is a letter in ISO-8859-1 but an incomplete sequence in UTF-8, and the
             // JSON is cut short as well. The bytes must arrive exactly as set, neither repaired
             // nor converted.
             EXPECT_EQ(r->body, "{\"response\": \xE8");
             EXPECT_EQ(r->get_header_value_count("Content-Type"), 1u);
             EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=ISO-8859-1");
             EXPECT_FALSE(r->has_header("Content-Encoding")) << "never compressed, though the client accepts gzip";
         }},
        {"no content type at all", Fault{.body = "[1,2]", .contentType = ""},
         [](const httplib::Result &r, Clock::duration) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->body, "[1,2]");
             EXPECT_FALSE(r->has_header("Content-Type"));
         }},
        {"body with a status", Fault{.statusCode = 404, .body = "not here"},
         [](const httplib::Result &r, Clock::duration) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->status, 404);
             EXPECT_EQ(r->body, "not here");
         }},
        {"never answer", Fault{.neverAnswer = true},
         [](const httplib::Result &r, Clock::duration took) {
             EXPECT_FALSE(r);
             // The loop gives fetch 300 ms. A failure well before that would mean the connection
             // was cut, not left waiting; the 50 ms below it are tolerance.
             EXPECT_GE(took, milliseconds(250));
         }},
        {"reset", Fault{.resetConnection = true},
         [](const httplib::Result &r, Clock::duration) { EXPECT_FALSE(r); }},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        unit.setFault(RequestKind::status, c.fault);
        const auto started = Clock::now();
        const auto answer = fetch(unit.baseUrl(), statusTarget, {{"Accept-Encoding", "gzip, deflate, br"}},
                                  milliseconds(300));
        // An ASSERT that fails inside a check returns from that check only, so the loop still goes
        // on to the next request and the next rows.
        c.check(answer, Clock::now() - started);
        // Faults hit only their own kind.
        const auto other = fetch(unit.baseUrl(), "/", {}, milliseconds(300));
        ASSERT_TRUE(other);
        EXPECT_EQ(other->status, 200);
    }
    unit.clearFaults();
    // The last row left a reset in place, so a normal body here shows that clearing took effect.
    EXPECT_EQ(fetch(unit.baseUrl(), statusTarget)->body, normalStatus);
}

// Runs the whole table twice, under test names that end in http and https.
INSTANTIATE_TEST_SUITE_P(HttpAndHttps, FaultModesTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "https" : "http"; });

TEST(FaultModes, ResetIsARealConnectionReset) {
    UnitSimulator unit;
    unit.start();
    unit.setFault(RequestKind::status, Fault{.resetConnection = true});
    // A raw socket gives the exact error of recv(). The table above sees only a failed result,
    // which a timeout would give too.
    const int fd = testing::connectRaw(unit.port());
    ASSERT_GE(fd, 0);
    const std::string request = "GET " + statusTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    // If the unit kept the connection open, recv() would fail after two seconds with EAGAIN, so
    // the test would fail and not hang.
    timeval limit{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buffer[256];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    close(fd);
    // An orderly close would make recv() return 0; -1 with ECONNRESET means a reset arrived.
    EXPECT_EQ(got, -1);
    EXPECT_EQ(error, ECONNRESET);
    ASSERT_EQ(unit.requests().size(), 1u);
    // The record is completed even though the client got no answer.
    EXPECT_TRUE(unit.requests()[0].completed);
}

TEST(FaultModes, RedirectsAreCountedAndEndAfterTheirNumber) {
    UnitSimulator target;
    target.start();
    UnitSimulator unit;
    unit.start();
    unit.setFault(RequestKind::status,
                  Fault{.redirectTo = target.baseUrl() + "/elsewhere?x=1", .redirectTimes = 2});
    for (int i = 0; i < 2; ++i) {
        const auto answer = fetch(unit.baseUrl(), statusTarget);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 302);
        EXPECT_EQ(answer->get_header_value("Location"), target.baseUrl() + "/elsewhere?x=1");
    }
    // Both redirects are used up, so the third request gets the normal answer and adds nothing to
    // the count.
    EXPECT_EQ(fetch(unit.baseUrl(), statusTarget)->body, normalStatus);
    EXPECT_EQ(unit.redirectsServed(), 2);

    // Followed by a client, "always" ends only at the client's own limit.
    unit.setFault(RequestKind::status,
                  Fault{.redirectTo = unit.baseUrl() + statusTarget, .redirectTimes = -1});
    // The unit redirects to its own status address, so each hop meets the same fault again until
    // the client gives up with a failed result.
    httplib::Client client(unit.baseUrl());
    client.set_follow_location(true);
    const auto followed = client.Get(statusTarget.c_str());
    EXPECT_FALSE(followed);
    // Two redirects from the first half plus at least six from the loop; the client's exact limit
    // is left open.
    EXPECT_GE(unit.redirectsServed(), 2 + 6);
}

TEST(FaultModes, TheControlEndpointSetsAndClearsThem) {
    UnitSimulator unit;
    unit.start();
    using testing::post;
    EXPECT_EQ(
        post(unit.baseUrl(), "/__sim/fault?kind=status&status=500&body=oops&contentType=text/plain")->status,
        200);
    auto faulted = fetch(unit.baseUrl(), statusTarget);
    EXPECT_EQ(faulted->status, 500);
    EXPECT_EQ(faulted->body, "oops");
    EXPECT_EQ(faulted->get_header_value("Content-Type"), "text/plain");
    // An unknown kind and a delay that is not a number are both refused with 400.
    EXPECT_EQ(post(unit.baseUrl(), "/__sim/fault?kind=nothing")->status, 400);
    EXPECT_EQ(post(unit.baseUrl(), "/__sim/fault?kind=all&delay=soon")->status, 400);

    // With no body in the query, the posted content becomes the fault's body. The %20 decodes to
    // the space in the header checked below.
    EXPECT_EQ(post(unit.baseUrl(), "/__sim/fault?kind=all&contentType=application/json;%20charset=utf-16",
                   "{\"count\":1}")
                  ->status,
              200);
    const auto alerts = fetch(unit.baseUrl(), testing::alertTarget);
    EXPECT_EQ(alerts->body, "{\"count\":1}");
    EXPECT_EQ(alerts->get_header_value("Content-Type"), "application/json; charset=utf-16");

    EXPECT_EQ(post(unit.baseUrl(), "/__sim/faults/clear")->status, 200);
    EXPECT_EQ(fetch(unit.baseUrl(), statusTarget)->body, normalStatus);
    EXPECT_EQ(post(unit.baseUrl(), "/__sim/alerts", "[{\"device\":\"A\"},{\"device\":\"B\"}]")->status, 200);
    // An element that is not an object makes the whole request fail. The count of 2 below shows
    // that the refused list neither added to the two alerts nor replaced them.
    EXPECT_EQ(post(unit.baseUrl(), "/__sim/alerts", "[1]")->status, 400);
    EXPECT_EQ(nlohmann::json::parse(fetch(unit.baseUrl(), testing::alertTarget)->body)["count"], 2);
    const auto records = nlohmann::json::parse(fetch(unit.baseUrl(), "/__sim/requests")->body);
    ASSERT_TRUE(records.is_array());
    // The alert request just above is the last record: reading the records through the control
    // endpoint adds none of its own.
    EXPECT_EQ(records.back()["kind"], "alerts");
}

} // namespace
} // namespace nubrela::sim
