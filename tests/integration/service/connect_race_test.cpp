// Connecting as browsers do: a host's addresses race, so a black-holed first address costs the
// delay before the next one, not the whole time limit.
#include "app/service/connect_race.h"
#include "app/service/unit_exchange.h"

#include "tests/integration/service/sim_unit.h"
#include "tests/support/event_loop_waits.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nubrela {
namespace {

using std::chrono::milliseconds;
using testing::SimUnit;
using testing::waitUntil;

const QHostAddress ipv6Loopback(QHostAddress::LocalHostIPv6);
const QHostAddress ipv4Loopback(QHostAddress::LocalHost);

// [::1]:port, listening with no room in its queue of connections to accept: a connection to it
// neither succeeds nor fails, as with an address whose packets are dropped on the way.
class BlackHole {
public:
    explicit BlackHole(quint16 port) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_loopback;
        m_listener = ::socket(AF_INET6, SOCK_STREAM, 0);
        m_filler = ::socket(AF_INET6, SOCK_STREAM, 0);
        m_ready = ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                  ::listen(m_listener, 0) == 0 &&
                  ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~BlackHole() {
        ::close(m_filler);
        ::close(m_listener);
    }
    bool ready() const { return m_ready; }

private:
    int m_listener = -1;
    int m_filler = -1;
    bool m_ready = false;
};

// The trick itself: a plain connect to the black hole is still under way after a while.
bool swallowsConnections(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(ipv6Loopback, port);
    testing::sleepFor(milliseconds(400));
    return probe.state() == QAbstractSocket::ConnectingState;
}

class ConnectRaceExchange : public ::testing::TestWithParam<bool> {};

// The unit's name stands for a black-holed IPv6 address first and its working IPv4 address second;
// it answers within the probe's 3 s like any other unit.
TEST_P(ConnectRaceExchange, ABlackHoledFirstAddressLeavesTheUnitReachable) {
    SimUnit unit(testing::overHttps(GetParam()));
    BlackHole blackHole(quint16(unit.port));
    ASSERT_TRUE(blackHole.ready());
    ASSERT_TRUE(swallowsConnections(quint16(unit.port)));

    const QString host = QStringLiteral("plant.test");
    const QString scheme = GetParam() ? QStringLiteral("https") : QStringLiteral("http");
    ExchangeRequest request{.url = QUrl(QStringLiteral("%1://%2:%3/").arg(scheme, host).arg(unit.port)),
                            .headers = {{"Accept", "*/*"}},
                            .unitHost = host,
                            .unitPort = unit.port,
                            .timeLimit = Durations::product().statusRequestLimit,
                            .connectAttemptDelay = Durations::product().connectAttemptDelay};
    request.knownAddresses.insert(host, {ipv6Loopback, ipv4Loopback});
    const ExchangeOutcome outcome = QCoro::waitFor(exchangeWithUnit(request));
    ASSERT_TRUE(outcome.answer()) << "failure " << int(outcome.failure().value_or(ExchangeFailure::other));
    EXPECT_EQ(outcome.answer()->statusCode, 200);
}

INSTANTIATE_TEST_SUITE_P(Loopback, ConnectRaceExchange, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "https" : "http"; });

struct RaceRun {
    QAbstractSocket *winner = nullptr;
    std::optional<QAbstractSocket::SocketError> failure;
    bool decided() const { return winner || failure; }
};

void follow(ConnectRace &race, RaceRun &run) {
    QObject::connect(&race, &ConnectRace::connected,
                     [&run](QAbstractSocket *socket) { run.winner = socket; });
    QObject::connect(&race, &ConnectRace::failed,
                     [&run](QAbstractSocket::SocketError error) { run.failure = error; });
}

ConnectRace::SocketFactory plainSockets() {
    return [] { return new QTcpSocket; };
}

TEST(ConnectRace, AFailedAddressHandsOverAtOnceAndTheFirstConnectedWins) {
    QTcpServer v4;
    ASSERT_TRUE(v4.listen(ipv4Loopback));
    const quint16 port = v4.serverPort();

    // Nothing listens on [::1]:port: its refusal starts the next address without the delay.
    {
        ConnectRace race(QStringLiteral("unit.test"), port, milliseconds(60'000), plainSockets());
        RaceRun run;
        follow(race, run);
        race.start({{QStringLiteral("unit.test"), {ipv6Loopback, ipv4Loopback}}});
        ASSERT_TRUE(waitUntil([&] { return run.decided(); }));
        ASSERT_TRUE(run.winner);
        EXPECT_EQ(run.winner->peerAddress(), ipv4Loopback);
        EXPECT_EQ(run.winner->state(), QAbstractSocket::ConnectedState);
        delete run.winner;
    }

    // A first address that connects within the delay: the second is never tried.
    QTcpServer v6;
    ASSERT_TRUE(v6.listen(ipv6Loopback, port));
    {
        ConnectRace race(QStringLiteral("unit.test"), port, milliseconds(300), plainSockets());
        RaceRun run;
        follow(race, run);
        race.start({{QStringLiteral("unit.test"), {ipv4Loopback, ipv6Loopback}}});
        ASSERT_TRUE(waitUntil([&] { return run.decided(); }));
        ASSERT_TRUE(run.winner);
        EXPECT_EQ(run.winner->peerAddress(), ipv4Loopback);
        testing::sleepFor(milliseconds(500));
        EXPECT_FALSE(v6.hasPendingConnections());
        delete run.winner;
    }
}

TEST(ConnectRace, FailsOnlyWhenEveryAddressHasFailed) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(ipv4Loopback));
    const quint16 port = closed.serverPort();
    closed.close();
    struct Case {
        const char *name;
        QString host;
        HostAddressBook known;
        QAbstractSocket::SocketError want;
    };
    const Case cases[] = {
        {"all refused", QStringLiteral("unit.test"),
         HostAddressBook{{QStringLiteral("unit.test"), {ipv6Loopback, ipv4Loopback}}},
         QAbstractSocket::ConnectionRefusedError},
        {"a name the resolver does not know",
         QStringLiteral("unit.invalid"),
         {},
         QAbstractSocket::HostNotFoundError},
        {"a name with no addresses", QStringLiteral("unit.test"),
         HostAddressBook{{QStringLiteral("unit.test"), {}}}, QAbstractSocket::HostNotFoundError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectRace race(c.host, port, milliseconds(60'000), plainSockets());
        RaceRun run;
        follow(race, run);
        race.start(c.known);
        // "unit.invalid" goes to the machine's name server, which may lose an answer (5 s each).
        ASSERT_TRUE(waitUntil([&] { return run.decided(); }, milliseconds(30'000)));
        EXPECT_FALSE(run.winner);
        EXPECT_EQ(run.failure, c.want);
    }
}

TEST(ConnectRace, TheFamiliesTakeTurnsFromTheFirstAddresssFamily) {
    const QHostAddress a6(QStringLiteral("2001:db8::1")), b6(QStringLiteral("2001:db8::2"));
    const QHostAddress a4(QStringLiteral("192.0.2.1")), b4(QStringLiteral("192.0.2.2"));
    EXPECT_EQ(ConnectRace::attemptOrder({a6, b6, a4, b4}), (QList<QHostAddress>{a6, a4, b6, b4}));
    EXPECT_EQ(ConnectRace::attemptOrder({a4, a6, b6}), (QList<QHostAddress>{a4, a6, b6}));
    EXPECT_EQ(ConnectRace::attemptOrder({a4, b4}), (QList<QHostAddress>{a4, b4}));
}

} // namespace
} // namespace nubrela
