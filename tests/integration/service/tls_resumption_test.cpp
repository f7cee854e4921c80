// A unit's next operation resumes the TLS session of its last one, never another address's, and
// a session the server no longer takes costs only a full handshake.
#include "app/service/tls_session_cache.h"
#include "app/service/unit_exchange.h"
#include "app/service/unit_web_service.h"

#include "tests/integration/service/sim_unit.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using testing::SimUnit;

class TlsResumption : public ::testing::Test {
protected:
    void SetUp() override { TlsSessionCache::shared().clear(); }
    void TearDown() override { TlsSessionCache::shared().clear(); }

    static void probe(const SimUnit &unit) {
        ASSERT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), testing::loopbackDurations())),
                  ConfigMonitorStatus::ok);
    }
    // Whether the unit's last status request came on an offered, and on a resumed, session.
    static std::pair<bool, bool> lastHandshake(const SimUnit &unit) {
        const auto requests = unit.sim->requests(sim::RequestKind::status);
        if (requests.empty()) return {false, false};
        return {requests.back().tlsSessionOffered, requests.back().tlsSessionResumed};
    }
    static constexpr std::pair<bool, bool> full{false, false}, resumed{true, true};
};

TEST_F(TlsResumption, TheNextOperationOnTheSameUnitResumesItsSession) {
    SimUnit unit(testing::overHttps(true));
    probe(unit);
    EXPECT_EQ(lastHandshake(unit), full);
    for (int i = 0; i < 3; ++i) {
        probe(unit);
        EXPECT_EQ(lastHandshake(unit), resumed) << "operation " << i + 2;
    }
    // The alert fetch is an operation of the same unit like any other.
    QCoro::waitFor(fetchRecentAlerts(unit.config(), testing::loopbackDurations()));
    const auto alerts = unit.sim->requests(sim::RequestKind::alerts);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts.front().tlsSessionResumed);
}

TEST_F(TlsResumption, ASessionIsNeverOfferedToAnotherPort) {
    SimUnit first(testing::overHttps(true));
    SimUnit second(testing::overHttps(true));
    probe(first);
    probe(first);
    probe(second);
    EXPECT_EQ(lastHandshake(second), full);
    probe(second);
    EXPECT_EQ(lastHandshake(second), resumed);
    probe(first);
    EXPECT_EQ(lastHandshake(first), resumed);
}

TEST_F(TlsResumption, ASessionAcceptedForTheUnitOpensNoAddressWithoutTheException) {
    SimUnit unit(testing::overHttps(true));
    probe(unit);
    // The same address reached as somebody else's: the self-signed certificate is refused again,
    // however the session was kept.
    const auto outcome = QCoro::waitFor(
        exchangeWithUnit(ExchangeRequest{.url = QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(unit.port)),
                                         .headers = {{"Accept", "*/*"}},
                                         .unitHost = QStringLiteral("127.0.0.2"),
                                         .unitPort = unit.port,
                                         .timeLimit = std::chrono::milliseconds(2'000)}));
    EXPECT_FALSE(outcome.answer());
    EXPECT_EQ(outcome.failure(), ExchangeFailure::tls);
}

TEST_F(TlsResumption, ASessionTheServerNoLongerTakesFallsBackToAFullHandshake) {
    SimUnit unit(testing::overHttps(true));
    probe(unit);
    // A restarted unit has new ticket keys and cannot read the session kept before.
    unit.sim->stop();
    unit.sim->start(unit.port);
    probe(unit);
    EXPECT_EQ(lastHandshake(unit), (std::pair{true, false}));
    probe(unit);
    EXPECT_EQ(lastHandshake(unit), resumed);
}

TEST_F(TlsResumption, ADamagedSessionFallsBackToAFullHandshake) {
    SimUnit unit(testing::overHttps(true));
    TlsSessionCache::shared().keep(QStringLiteral("127.0.0.1"), quint16(unit.port), QByteArray(300, '\x5a'));
    probe(unit);
    EXPECT_FALSE(lastHandshake(unit).second);
    probe(unit);
    EXPECT_EQ(lastHandshake(unit), resumed);
}

TEST_F(TlsResumption, AFailedHandshakeDropsTheSession) {
    SimUnit unit(testing::overHttps(true));
    probe(unit);
    ASSERT_FALSE(
        TlsSessionCache::shared().ticketFor(QStringLiteral("127.0.0.1"), quint16(unit.port)).isEmpty());
    // The unit now speaks plain HTTP on the same port: the handshake fails.
    unit.sim->stop();
    sim::UnitSimulator plain;
    plain.start(unit.port);
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), testing::loopbackDurations())),
              ConfigMonitorStatus::unreachable);
    plain.stop();
    EXPECT_TRUE(
        TlsSessionCache::shared().ticketFor(QStringLiteral("127.0.0.1"), quint16(unit.port)).isEmpty());
}

TEST(TlsSessionCacheBound, KeepsAtMostItsLimitAndDropsTheOldestFirst) {
    TlsSessionCache &cache = TlsSessionCache::shared();
    cache.clear();
    for (int port = 1; port <= int(TlsSessionCache::kMaxSessions) + 1; ++port)
        cache.keep(QStringLiteral("unit"), quint16(port), QByteArray("t"));
    EXPECT_TRUE(cache.ticketFor(QStringLiteral("unit"), 1).isEmpty());
    EXPECT_FALSE(cache.ticketFor(QStringLiteral("UNIT"), 2).isEmpty());
    EXPECT_FALSE(
        cache.ticketFor(QStringLiteral("unit"), quint16(TlsSessionCache::kMaxSessions + 1)).isEmpty());
    cache.clear();
}

} // namespace
} // namespace nubrela
