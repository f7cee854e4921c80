// What the client puts on the wire, read back from the simulated unit's record.
#include "app/service/unit_web_service.h"

#include "tests/integration/service/sim_unit.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>

namespace nubrela {
namespace {

using testing::SimUnit;

// One client operation and the request it must cause: kind is how the simulated unit files the
// request, accept the header it must carry. run waits for the operation to end, so the unit's
// record is complete when it returns.
struct Operation {
    const char *name;
    sim::RequestKind kind;
    const char *accept;
    std::function<void(const Configuration &)> run;
};

// The durations are captured by value because the functions outlive this call. The results are
// dropped: the tests using this list look only at what reached the unit. The probe with retry
// sends a single request to a healthy unit, like the others.
std::vector<Operation> everyOperation() {
    const Durations d = testing::loopbackDurations();
    return {
        {"reachability", sim::RequestKind::base, "*/*",
         [d](const auto &c) { QCoro::waitFor(isSystemReachable(c, d)); }},
        {"status validation", sim::RequestKind::status, "application/json",
         [d](const auto &c) { QCoro::waitFor(validateNbrWebService(c, d)); }},
        {"alert validation", sim::RequestKind::alerts, "application/json",
         [d](const auto &c) { QCoro::waitFor(validateGetAlertWebService(c, d)); }},
        {"probe", sim::RequestKind::status, "application/json",
         [d](const auto &c) { QCoro::waitFor(probeConfigOnce(c, d)); }},
        {"probe with retry", sim::RequestKind::status, "application/json",
         [d](const auto &c) { QCoro::waitFor(probeConfigWithRetry(c, d)); }},
        {"status check", sim::RequestKind::status, "application/json",
         [d](const auto &c) { QCoro::waitFor(checkSystemStatus(c, d)); }},
        {"alert fetch", sim::RequestKind::alerts, "application/json",
         [d](const auto &c) { QCoro::waitFor(fetchRecentAlerts(c, d)); }},
    };
}

TEST(Wire, ThePasswordIsOneEncodedParameterOfFour) {
    // Each special character would do harm if sent raw: & would start a fifth parameter, = and the
    // space would blur the value, and the last two bytes are one letter in UTF-8. Encoded they
    // become %26, %3D, %20 and %C3%A8.
    const std::string password = "p&w=d \xC3\xA8";
    SimUnit unit;
    // The unit expects the raw password, so ok below means that what it decoded matches what was
    // typed.
    unit.sim->setCredentials("admin", password);
    Configuration::Fields fields;
    fields.password = QString::fromStdString(password);
    const Configuration config = unit.config(fields);
    EXPECT_EQ(QCoro::waitFor(validateNbrWebService(config, testing::loopbackDurations())),
              NbrValidationResult::ok);
    EXPECT_EQ(QCoro::waitFor(validateGetAlertWebService(config, testing::loopbackDurations())),
              GetAlertValidationResult::ok);

    // Recorded in the order of arrival: the status validation first, the alert validation second.
    const auto requests = unit.sim->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/");
    EXPECT_EQ(requests[0].query, "username=admin&password=p%26w%3Dd%20%C3%A8&nbr=status&format=json");
    EXPECT_EQ(requests[1].query, "username=admin&password=p%26w%3Dd%20%C3%A8&getAlert=10&format=json");
    for (const auto &request : requests) {
        // Four parameters show that the password did not split; the pair then shows that it
        // decodes to the same bytes.
        ASSERT_EQ(request.paramList.size(), 4u);
        EXPECT_EQ(request.paramList[1], (std::pair<std::string, std::string>{"password", password}));
    }
}

TEST(Wire, SubDelimitersOfThePasswordStayAsTyped) {
    // In a URI the first five are sub-delimiters and the last four unreserved, so none has to be
    // escaped in a query. Escaping them would still log in; only the comparison of the raw query
    // notices the difference.
    const std::string password = "!*'()~._-";
    SimUnit unit;
    unit.sim->setCredentials("admin", password);
    Configuration::Fields fields;
    fields.password = QString::fromStdString(password);
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(fields), testing::loopbackDurations())),
              ConfigMonitorStatus::ok);
    ASSERT_EQ(unit.sim->requests().size(), 1u);
    EXPECT_EQ(unit.sim->requests()[0].query, "username=admin&password=!*'()~._-&nbr=status&format=json");
}

TEST(Wire, EachOperationIsOneGetWithTheTablesHeaders) {
    for (const bool auth : {false, true}) {
        for (const auto &operation : everyOperation()) {
            SCOPED_TRACE(std::string(operation.name) + (auth ? " with Basic" : " without Basic"));
            // A new unit for each of the 14 runs (two settings, seven operations), so its record
            // holds the requests of this operation alone.
            SimUnit unit;
            if (auth) unit.sim->setBasicAuth(std::pair<std::string, std::string>{"web", "s\xC3\xA8"});
            Configuration::Fields fields;
            fields.enableWebServerAuth = auth;
            // The name and password are set in both passes and only the switch differs. The header
            // must therefore follow the switch and not the presence of credentials.
            fields.webServerUsername = QStringLiteral("web");
            fields.webServerPassword = QString::fromUtf8("sè");
            operation.run(unit.config(fields));

            const auto requests = unit.sim->requests();
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(unit.sim->maxConcurrentRequests(), 1);
            const auto &request = requests[0];
            EXPECT_EQ(request.method, "GET");
            EXPECT_EQ(request.kind, operation.kind);
            EXPECT_EQ(request.header("Accept"), operation.accept);
            // Basic is the base64 of name, colon and password. The accented letter shows that the
            // text is taken as UTF-8, two bytes; as Latin-1 it would be one byte and give another
            // value.
            EXPECT_EQ(request.header("authorization"), auth ? "Basic d2ViOnPDqA==" : "");
            EXPECT_EQ(request.header("Cookie"), "");
        }
    }
}

TEST(Wire, BasicCredentialsFollowARedirectOnlyToTheUnitItself) {
    SimUnit other;
    SimUnit unit;
    // Carries the unit's login and the status query, so the redirected request is a complete one
    // and can be answered with ok.
    const std::string query = "/?username=admin&password=admin&nbr=status&format=json";
    Configuration::Fields fields;
    fields.enableWebServerAuth = true;
    fields.webServerUsername = QStringLiteral("web");
    fields.webServerPassword = QStringLiteral("secret");
    const Configuration config = unit.config(fields);

    // The fault redirects one request: the first is sent back to the same unit and the second is
    // answered, which makes two in the record.
    sim::Fault toItself;
    toItself.redirectTo = unit.sim->baseUrl() + query;
    unit.sim->setFault(sim::RequestKind::status, toItself);
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(config, testing::loopbackDurations())), ConfigMonitorStatus::ok);
    auto requests = unit.sim->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("authorization"), "Basic d2ViOnNlY3JldA==");

    // Without this the requests of the first half would be counted in the second.
    unit.sim->clearRequests();
    sim::Fault toAnotherPort;
    // Another port is another server for the credentials, even with the host unchanged.
    toAnotherPort.redirectTo = other.sim->baseUrl() + query;
    unit.sim->setFault(sim::RequestKind::status, toAnotherPort);
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(config, testing::loopbackDurations())), ConfigMonitorStatus::ok);
    ASSERT_EQ(unit.sim->requests().size(), 1u);
    EXPECT_EQ(unit.sim->requests()[0].header("authorization"), "Basic d2ViOnNlY3JldA==");
    const auto followed = other.sim->requests();
    ASSERT_EQ(followed.size(), 1u);
    // Only the credentials are left out. The probe still succeeds there and the other header goes
    // along.
    EXPECT_EQ(followed[0].header("authorization"), "");
    EXPECT_EQ(followed[0].header("Accept"), "application/json");
}

} // namespace
} // namespace nubrela
