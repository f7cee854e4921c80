// The certificate exception: a certificate that fails verification is accepted for the configured
// host and port only.
#include "app/service/unit_exchange.h"
#include "app/service/unit_web_service.h"

#include "tests/integration/service/sim_unit.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using testing::SimUnit;

// The configured host and port are passed separately from the URL, so a test can make them
// disagree with the address actually contacted. No trust is given, which leaves the exchange to
// its default.
ExchangeOutcome exchange(const QString &url, const QString &unitHost, qint64 unitPort) {
    return QCoro::waitFor(exchangeWithUnit(ExchangeRequest{.url = QUrl(url),
                                                           .headers = {{"Accept", "*/*"}},
                                                           .unitHost = unitHost,
                                                           .unitPort = unitPort,
                                                           .timeLimit = std::chrono::milliseconds(2'000)}));
}

TEST(CertificateRule, TheConfiguredUnitsSelfSignedCertificateIsAccepted) {
    SimUnit unit(testing::overHttps(true));
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), testing::loopbackDurations())),
              ConfigMonitorStatus::ok);

    // The host is compared without regard to case.
    const QString port = QString::number(unit.port);
    // QUrl lowercases the host it parses, so the upper-case unit host is the side that shows case
    // being ignored.
    const auto outcome =
        exchange(QStringLiteral("https://LocalHost:%1/").arg(port), QStringLiteral("LOCALHOST"), unit.port);
    // Asserted first because the next line dereferences the answer.
    ASSERT_TRUE(outcome.answer());
    EXPECT_EQ(outcome.answer()->statusCode, 200);
}

// Both URLs lead to the running simulator, so only the mismatch with the configured unit can cause
// the failure. With the simulator on port 40000, the first case configures 40001; in the second,
// localhost reaches the same machine but is a different name from 127.0.0.1.
TEST(CertificateRule, AnyOtherHostOrPortFailsTheHandshake) {
    SimUnit unit(testing::overHttps(true));
    const QString port = QString::number(unit.port);
    struct Case {
        const char *name;
        QString url;
        QString unitHost;
        qint64 unitPort;
    };
    // clang-format off
    const Case cases[] = {
        {"another port", QStringLiteral("https://127.0.0.1:%1/").arg(port), QStringLiteral("127.0.0.1"), unit.port + 1},
        {"another name for the same address", QStringLiteral("https://localhost:%1/").arg(port),
         QStringLiteral("127.0.0.1"), unit.port},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = exchange(c.url, c.unitHost, c.unitPort);
        EXPECT_FALSE(outcome.answer());
        // The failure must be tls: a timeout or a refused connection would mean the handshake was
        // never put to the test.
        EXPECT_EQ(outcome.failure(), ExchangeFailure::tls);
    }
}

// The exception has to be judged for each address along a redirect, not just the first. The unit's
// own certificate is accepted, and the hop to the target must then fail.
TEST(CertificateRule, ARedirectAwayFromTheUnitFailsTheHandshake) {
    SimUnit other(testing::overHttps(true));
    SimUnit unit(testing::overHttps(true));
    const std::string query = "/?username=admin&password=admin&nbr=status&format=json";
    struct Case {
        const char *name;
        std::string target;
    };
    // clang-format off
    const Case cases[] = {
        {"to another port", other.sim->baseUrl() + query},
        {"to another name of the same unit", "https://localhost:" + std::to_string(unit.port) + query},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Fault redirect;
        redirect.redirectTo = c.target;
        redirect.redirectTimes = -1;
        // Set anew for each target; the three operations and the plain exchange below all run into
        // it.
        unit.sim->setFault(sim::RequestKind::status, redirect);
        const Configuration config = unit.config();
        const auto durations = testing::loopbackDurations();
        EXPECT_EQ(QCoro::waitFor(probeConfigOnce(config, durations)), ConfigMonitorStatus::unreachable);
        EXPECT_EQ(QCoro::waitFor(validateNbrWebService(config, durations)), NbrValidationResult::unreachable);
        EXPECT_EQ(QCoro::waitFor(checkSystemStatus(config, durations)), SystemCheckOutcome::unreachable);

        // The operations above report just unreachable. Repeating the request at the lower level
        // shows the cause, a failed handshake.
        const auto outcome =
            exchange(QString::fromStdString(unit.sim->baseUrl() + query), config.url(), config.port());
        EXPECT_EQ(outcome.failure(), ExchangeFailure::tls);
    }
    // Only the other simulator can be expected to have an empty log, since the unit itself
    // receives the requests it redirects.
    EXPECT_TRUE(other.sim->requests().empty()); // nothing was sent past the refused handshake
}

} // namespace
} // namespace nubrela
