// The failure table: every operation ends with its own result for each way an exchange can fail.
#include "app/service/unit_web_service.h"

#include "tests/integration/service/sim_unit.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

namespace nubrela {
namespace {

using testing::SimUnit;

// The expected end of each operation for one kind of failure. The constants below fill it by
// position, so a new or moved field means changing them in step.
struct Results {
    bool reachable;
    NbrValidationResult validation;
    GetAlertValidationResult alertValidation;
    ConfigMonitorStatus probe;
    SystemCheckOutcome check;
};

// Nothing usable came back from the address: each operation that has a word for this says
// unreachable.
constexpr Results kUnreachable{false, NbrValidationResult::unreachable, GetAlertValidationResult::unreachable,
                               ConfigMonitorStatus::unreachable, SystemCheckOutcome::unreachable};
// The address itself cannot be used. The two validations and the status check then say
// incompatible and the probe says unknown, while reachability still has only false to give.
constexpr Results kMalformed{false, NbrValidationResult::incompatible, GetAlertValidationResult::incompatible,
                             ConfigMonitorStatus::unknown, SystemCheckOutcome::incompatible};

// Runs six operations one after another, each to its end, against the same broken unit. A fault
// given to the unit must therefore outlast all of them: one that is used up after the first
// exchange would let the later operations succeed.
void expectResults(const Configuration &config, const Durations &durations, const Results &want) {
    EXPECT_EQ(QCoro::waitFor(isSystemReachable(config, durations)), want.reachable);
    EXPECT_EQ(QCoro::waitFor(validateNbrWebService(config, durations)), want.validation);
    EXPECT_EQ(QCoro::waitFor(validateGetAlertWebService(config, durations)), want.alertValidation);
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(config, durations)), want.probe);
    EXPECT_EQ(QCoro::waitFor(checkSystemStatus(config, durations)), want.check);
    // The fetch has no error value of its own, so a failure shows as an empty list. The callers
    // put an alert into the unit first; without it an empty list would also be the result of a
    // fetch that worked.
    const AlertPollResult fetched = QCoro::waitFor(fetchRecentAlerts(config, durations));
    EXPECT_EQ(fetched.count, 0);
    EXPECT_TRUE(fetched.alerts.empty());
}

// The fault answers that many requests with a redirect, after which the unit answers as usual; -1
// redirects without end.
sim::Fault redirectTo(std::string target, int times) {
    sim::Fault fault;
    fault.redirectTo = std::move(target);
    fault.redirectTimes = times;
    return fault;
}

TEST(Failures, EveryOperationByTheFailureTable) {
    struct Case {
        const char *name;
        bool https;
        // Gets the running unit, breaks it or leaves it alone, and returns the record to use. That
        // record need not lead to the unit, as the cases with a bad host show.
        std::function<Configuration(SimUnit &)> setup;
        Results want;
        UnitFailureKind wantReason; // what the probe and the check keep of why
    };
    const Durations durations = testing::loopbackDurations();
    // clang-format off
    const Case cases[] = {
        {"connection refused on a closed port", false,
         [](SimUnit &unit) {
             // The port number stays in the unit after the stop, so the record points at a port
             // where nobody listens any more.
             unit.sim->stop();
             return unit.config();
         },
         kUnreachable, UnitFailureKind::refused},
        {"connection reset", false,
         [](SimUnit &unit) {
             sim::Fault reset;
             reset.resetConnection = true;
             unit.sim->setFaultForAll(reset);
             return unit.config();
         },
         kUnreachable, UnitFailureKind::connectionFailed},
        {"TLS handshake with a server that speaks plain HTTP", false,
         [](SimUnit &unit) {
             // Built by hand because unit.config() overwrites useHttps with the unit's own
             // setting, which is false here, and the case needs a client that speaks TLS to a
             // plain server.
             Configuration::Fields fields;
             fields.url = QStringLiteral("127.0.0.1");
             fields.port = unit.port;
             fields.name = QStringLiteral("Plant");
             fields.username = fields.password = QStringLiteral("admin");
             fields.useHttps = true;
             return Configuration(fields);
         },
         kUnreachable, UnitFailureKind::tls},
        {"redirects without end", false,
         [](SimUnit &unit) {
             // The target is read from the running unit because its port is chosen at start. The
             // expected reason is an unexpected answer and not a timeout: the cap on redirects
             // ends the chain long before the 30 s limit.
             unit.sim->setFaultForAll(redirectTo(unit.sim->baseUrl() + "/", -1));
             return unit.config();
         },
         kUnreachable, UnitFailureKind::unexpectedAnswer},
        {"redirects without end over https", true,
         [](SimUnit &unit) {
             unit.sim->setFaultForAll(redirectTo(unit.sim->baseUrl() + "/", -1));
             return unit.config();
         },
         kUnreachable, UnitFailureKind::unexpectedAnswer},
        {"a host name that does not resolve", false,
         [](SimUnit &unit) {
             Configuration::Fields fields;
             // The top-level domain invalid is reserved and never resolves. unit.config() keeps a
             // host that is already set and fills in only the empty fields.
             fields.url = QStringLiteral("no-such-unit.invalid");
             return unit.config(fields);
         },
         kUnreachable, UnitFailureKind::hostNotFound},
        {"host that does not parse", false,
         [](SimUnit &unit) {
             Configuration::Fields fields;
             // The space makes the host unparsable, so the failure lies in the record and the
             // healthy unit plays no part in it.
             fields.url = QStringLiteral("127.0.0.1 /x");
             return unit.config(fields);
         },
         kMalformed, UnitFailureKind::badAddress},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new unit for each case, so that no fault or stopped server carries over into the next.
        SimUnit unit(testing::overHttps(c.https));
        unit.sim->addAlert({{"id", "1"}});
        const Configuration config = c.setup(unit);
        expectResults(config, durations, c.want);
        // The plain operations above give only the result. These two variants also carry the
        // reason, and their result has to agree with the plain one.
        const ProbeOutcome probe = QCoro::waitFor(probeOutcomeOnce(config, durations));
        EXPECT_EQ(probe.status, c.want.probe);
        // Compared as text so that a mismatch prints the names of the reasons.
        EXPECT_EQ(toString(probe.failure.kind), toString(c.wantReason));
        const CheckOutcome check = QCoro::waitFor(checkSystemOutcome(config, durations));
        EXPECT_EQ(check.outcome, c.want.check);
        EXPECT_EQ(toString(check.failure.kind), toString(c.wantReason));
    }
}

TEST(Failures, TheTimeLimitEndsAnExchangeThatNeverAnswers) {
    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        SimUnit unit(testing::overHttps(https));
        sim::Fault silent;
        silent.neverAnswer = true;
        unit.sim->setFaultForAll(silent);
        unit.sim->addAlert({{"id", "1"}});
        const Durations durations = testing::timeLimitDurations();
        // Started once the unit is up, so that its start-up does not count towards the lower bound
        // below.
        QElapsedTimer clock;
        clock.start();
        expectResults(unit.config(), durations, kUnreachable);
        // Four operations on the validation limit, two on the status limit: not sooner, and far
        // from what the product's own limits would have taken, so the limits given ended them.
        const auto spent = std::chrono::milliseconds(clock.elapsed());
        // With the short limits this is 4 * 300 + 2 * 250 = 1700 ms, so the six operations must
        // take at least 1680 ms. An operation that gave up early, or that used the wrong limit of
        // the two, would move the sum.
        const auto limits = 4 * durations.validationRequestLimit + 2 * durations.statusRequestLimit;
        EXPECT_GE(spent, limits - std::chrono::milliseconds(20)); // the clock reads whole milliseconds
        const Durations product = Durations::product();
        EXPECT_LT(spent, 4 * product.validationRequestLimit + 2 * product.statusRequestLimit);
        // A seventh exchange, made after the time was read, because expectResults does not look at
        // the reason.
        EXPECT_EQ(QCoro::waitFor(probeOutcomeOnce(unit.config(), durations)).failure.kind,
                  UnitFailureKind::timedOut);
    }
}

TEST(Failures, TheTimeLimitCoversRedirectsTogether) {
    // Each hop answers in well under the limit; together they exceed it.
    SimUnit unit;
    sim::Fault slowRedirect =
        redirectTo(unit.sim->baseUrl() + "/?username=admin&password=admin&nbr=status&format=json", 4);
    // Four redirects of 100 ms make 400 ms, over the limit of 300 ms, though each hop alone is
    // within it. A limit started afresh for each hop would let this probe end with ok. Four is
    // also below the cap of five redirects, so only the time can end the chain.
    slowRedirect.delay = std::chrono::milliseconds(100);
    unit.sim->setFault(sim::RequestKind::status, slowRedirect);
    Durations durations = testing::loopbackDurations();
    durations.statusRequestLimit = std::chrono::milliseconds(300);
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), durations)), ConfigMonitorStatus::unreachable);
}

TEST(Failures, FiveRedirectsAreFollowedASixthIsNot) {
    SimUnit unit;
    // The target repeats the login and the status query, so that each hop arrives as a status
    // request again, meets the same fault and can be answered once the redirects are used up.
    const std::string self = unit.sim->baseUrl() + "/?username=admin&password=admin&nbr=status&format=json";
    // Five redirects and then a real answer: six requests in all.
    unit.sim->setFault(sim::RequestKind::status, redirectTo(self, 5));
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), testing::loopbackDurations())),
              ConfigMonitorStatus::ok);
    // The new fault replaces the old one and its count. The sixth answer is now a redirect too,
    // and the probe gives up there.
    unit.sim->setFault(sim::RequestKind::status, redirectTo(self, 6));
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), testing::loopbackDurations())),
              ConfigMonitorStatus::unreachable);
}

TEST(Failures, TheProbeIsRetriedOnceOnlyAfterUnreachable) {
    struct Case {
        const char *name;
        std::optional<int> code;
        QString password;
        ConfigMonitorStatus want;
        // Status requests the unit must have seen: 1 when the first result stood, 2 when the probe
        // was repeated.
        size_t requests;
    };
    // clang-format off
    const Case cases[] = {
        {"answer at once", std::nullopt, QStringLiteral("admin"), ConfigMonitorStatus::ok, 1},
        {"refused login is not retried", std::nullopt, QStringLiteral("wrong"), ConfigMonitorStatus::wrongLogin, 1},
        {"unreachable twice", 500, QStringLiteral("admin"), ConfigMonitorStatus::unreachable, 2},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimUnit unit;
        // Without a code the unit stays healthy and the result depends on the password alone.
        if (c.code) {
            sim::Fault fault;
            fault.statusCode = c.code;
            unit.sim->setFault(sim::RequestKind::status, fault);
        }
        Configuration::Fields fields;
        fields.password = c.password;
        EXPECT_EQ(QCoro::waitFor(probeConfigWithRetry(unit.config(fields), testing::loopbackDurations())),
                  c.want);
        // The count is what shows a retry: a second probe that ended like the first would leave
        // the result unchanged.
        EXPECT_EQ(unit.sim->requests(sim::RequestKind::status).size(), c.requests);
    }
}

TEST(Failures, TheRetryGivesTheSecondProbesResult) {
    // The first probe is sent once to a closed port, the second reaches the unit.
    SimUnit closed;
    // Taken while the unit still runs; after the stop this address refuses connections.
    const std::string nowhere = closed.sim->baseUrl() + "/";
    closed.sim->stop();
    SimUnit unit;
    // The single redirect is spent on the first probe, which ends at the closed port. The retry
    // meets no fault and gets the unit's own answer.
    unit.sim->setFault(sim::RequestKind::status, redirectTo(nowhere, 1));
    EXPECT_EQ(QCoro::waitFor(probeConfigWithRetry(unit.config(), testing::loopbackDurations())),
              ConfigMonitorStatus::ok);
    // Both probes started at this unit, the first before it was sent away.
    EXPECT_EQ(unit.sim->requests(sim::RequestKind::status).size(), 2u);
}

} // namespace
} // namespace nubrela
