// A connection opened ahead of the status check: nothing sent on it, taken by the next exchange to
// the same address only, and never the reason an exchange fails.
#include "app/service/connection_ahead.h"
#include "app/service/unit_exchange.h"

#include "tests/support/event_loop_waits.h"

#include <QCoroTask>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <vector>

namespace nubrela {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// Counts the connections it accepts and what arrives on each; answers a request once its head is in.
class CountingServer {
public:
    CountingServer() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *peer = m_server.nextPendingConnection()) {
                m_peers.emplace_back(peer);
                m_received.emplace_back();
                const std::size_t index = m_peers.size() - 1;
                QObject::connect(peer, &QTcpSocket::readyRead, [this, peer, index] {
                    m_received[index] += peer->readAll();
                    if (index < m_unanswered) return peer->abort();
                    if (m_received[index].contains("\r\n\r\n"))
                        peer->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/status").arg(m_server.serverPort())); }
    std::size_t accepted() const { return m_peers.size(); }
    const QByteArray &received(std::size_t index) const { return m_received.at(index); }
    bool closedByPeer(std::size_t index) const {
        return !m_peers.at(index) || m_peers.at(index)->state() == QAbstractSocket::UnconnectedState;
    }
    void closeFromHere(std::size_t index) { m_peers.at(index)->abort(); }
    // The first connections are closed as soon as anything arrives on them.
    void closeUnansweredTheFirst(std::size_t count) { m_unanswered = count; }

private:
    QTcpServer m_server;
    std::vector<QPointer<QTcpSocket>> m_peers;
    std::vector<QByteArray> m_received;
    std::size_t m_unanswered = 0;
};

ExchangeOutcome exchangeWith(const QUrl &url, bool takesConnectionAhead = true) {
    ExchangeRequest request;
    request.takesConnectionAhead = takesConnectionAhead;
    request.url = url;
    request.unitHost = url.host();
    request.unitPort = url.port();
    request.timeLimit = 10s;
    return QCoro::waitFor(exchangeWithUnit(request));
}

void openAhead(const QUrl &url, std::chrono::milliseconds lifetime = 60s) {
    QCoro::waitFor(connection_ahead::open(url, 250ms, lifetime));
}

TEST(ConnectionAhead, TheNextExchangeToTheAddressSendsItsRequestOnIt) {
    CountingServer server;
    openAhead(server.url());
    ASSERT_TRUE(waitUntil([&] { return server.accepted() == 1; }));

    const ExchangeOutcome outcome = exchangeWith(server.url());
    ASSERT_TRUE(outcome.answer()) << "no answer";
    EXPECT_EQ(server.accepted(), 1u) << "the exchange connected again";
    EXPECT_TRUE(server.received(0).startsWith("GET /status ")) << server.received(0).constData();
    // Handed out once: the exchange after it connects on its own.
    ASSERT_TRUE(exchangeWith(server.url()).answer());
    EXPECT_EQ(server.accepted(), 2u);
}

TEST(ConnectionAhead, NeitherAnotherAddressNorAnotherExchangeTakesOrDropsIt) {
    CountingServer held;
    CountingServer other;
    openAhead(held.url());
    ASSERT_TRUE(waitUntil([&] { return held.accepted() == 1; }));

    ASSERT_TRUE(exchangeWith(other.url()).answer());
    EXPECT_EQ(other.accepted(), 1u);
    EXPECT_TRUE(held.received(0).isEmpty()) << "a request went on another address's connection";
    // The unit's status probes go on connections of their own, and leave it to the check.
    ASSERT_TRUE(exchangeWith(held.url(), false).answer());
    EXPECT_EQ(held.accepted(), 2u);
    EXPECT_TRUE(held.received(0).isEmpty()) << "an exchange not meant for it took it";
    ASSERT_TRUE(exchangeWith(held.url()).answer());
    EXPECT_EQ(held.accepted(), 2u) << "the held connection was dropped by another exchange";
    EXPECT_TRUE(held.received(0).startsWith("GET /status "));
}

TEST(ConnectionAhead, UntakenItIsClosedWhenItsLifetimeEndsWithNothingSent) {
    CountingServer server;
    openAhead(server.url(), 50ms);
    ASSERT_TRUE(waitUntil([&] { return server.accepted() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return server.closedByPeer(0); })) << "still held past its lifetime";
    EXPECT_TRUE(server.received(0).isEmpty());

    ASSERT_TRUE(exchangeWith(server.url()).answer());
    EXPECT_EQ(server.accepted(), 2u);
}

TEST(ConnectionAhead, OneTheUnitClosedWhileItWaitedCostsTheExchangeNothing) {
    CountingServer server;
    openAhead(server.url());
    ASSERT_TRUE(waitUntil([&] { return server.accepted() == 1; }));
    server.closeFromHere(0);

    const ExchangeOutcome outcome = exchangeWith(server.url());
    ASSERT_TRUE(outcome.answer()) << "the exchange failed on the stale connection";
    EXPECT_EQ(server.accepted(), 2u);
}

TEST(ConnectionAhead, OneTheUnitClosesAsTheRequestArrivesCostsTheExchangeNothing) {
    CountingServer server;
    server.closeUnansweredTheFirst(1);
    openAhead(server.url());
    ASSERT_TRUE(waitUntil([&] { return server.accepted() == 1; }));

    const ExchangeOutcome outcome = exchangeWith(server.url());
    ASSERT_TRUE(outcome.answer()) << "the exchange failed on the stale connection";
    EXPECT_EQ(server.accepted(), 2u);
}

// A unit that closes every connection fails the exchange, as it would without a connection ahead:
// the one taken is given up once, and a connection of the exchange's own never.
TEST(ConnectionAhead, AUnitThatClosesEveryConnectionFailsTheExchangeAfterOneMore) {
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "with a connection ahead" : "without");
        CountingServer server;
        server.closeUnansweredTheFirst(3);
        if (ahead) {
            openAhead(server.url());
            ASSERT_TRUE(waitUntil([&] { return server.accepted() == 1; }));
        }
        EXPECT_FALSE(exchangeWith(server.url()).answer());
        EXPECT_EQ(server.accepted(), ahead ? 2u : 1u);
    }
}

TEST(ConnectionAhead, ANewOneForAnotherAddressClosesTheOneHeld) {
    CountingServer first;
    CountingServer second;
    openAhead(first.url());
    ASSERT_TRUE(waitUntil([&] { return first.accepted() == 1; }));
    openAhead(second.url());
    ASSERT_TRUE(waitUntil([&] { return first.closedByPeer(0); })) << "two connections held at once";
    ASSERT_TRUE(exchangeWith(second.url()).answer());
    EXPECT_EQ(second.accepted(), 1u);
}

} // namespace
} // namespace nubrela
