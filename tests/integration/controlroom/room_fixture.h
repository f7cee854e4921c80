/*
 * Runs a room for the tests from real processes and sockets, and offers helpers to start, stop and
 * observe its parts. Units come first: addUnit() starts a simulator and appends its configuration,
 * which startWatcher() then writes to a file and hands to the watcher program. The watcher polls
 * the units and publishes on the broker, from which desks and spy receive. What the spy receives
 * collects in one growing list that tests poll while they wait. Logins, room name and reconnect
 * times must agree between the broker, the connections made here and the watcher's command line.
 */
#pragma once

#include "app/controlroom/mqtt_connection.h"
#include "app/controlroom/room_topics.h"
#include "app/models/json_text.h"
#include "tests/support/event_loop_waits.h"
#include "tests/support/headless_desk.h"
#include "tests/support/mosquitto_broker.h"
#include "tools/unit-sim/unit_simulator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace nubrela::testing {

using namespace std::chrono_literals;

// A room on a real broker with the operator's guide's ACL: simulated units with logins of their
// own, the real nubrela-watch program watching them, headless desks, and a spy that records every
// message on the broker. Everybody connects again after short waits, as the product does after
// longer ones.
class RoomFixture : public ::testing::Test {
protected:
    static constexpr const char *kWatcherPassword = "watcher-broker-pw";
    static constexpr const char *kDeskPassword = "desk-broker-pw";
    static constexpr const char *kWatcherId = "w-1";
    static constexpr const char *kIntruderPassword = "intruder-broker-pw";
    static constexpr const char *kBridgePassword = "bridge-broker-pw";
    // These two go into settings() and, as "50,400", into the watcher's arguments, so both sides
    // retry at the same pace.
    static constexpr auto kReconnectFirst = 50ms;
    static constexpr auto kReconnectLongest = 400ms;

    // Static, so it depends on no member when the broker's initializer calls it. The test with two
    // brokers passes the same list to the second one, so that clients can move there with
    // unchanged credentials.
    static QList<MosquittoBroker::Login> roomLogins() {
        return {{QStringLiteral("watcher"), QString::fromLatin1(kWatcherPassword)},
                {QStringLiteral("desk"), QString::fromLatin1(kDeskPassword)},
                {QStringLiteral("spy"), QStringLiteral("spy-broker-pw")},
                {QStringLiteral("intruder"), QString::fromLatin1(kIntruderPassword)},
                {QStringLiteral("bridge"), QString::fromLatin1(kBridgePassword)}};
    }

    // Declared first, so it is destroyed last, after the units and the spy's connection. The empty
    // last argument means no bridge; the test with two brokers names its peer and login there.
    MosquittoBroker broker{roomLogins(), true, MosquittoBroker::roomAcl(QStringLiteral("room-1")), {}};
    QTemporaryDir dir;
    std::vector<std::unique_ptr<sim::UnitSimulator>> units;
    // Units added after startWatcher() are not known to the running watcher: the list is written
    // out only when it starts.
    ConfigurationList configs;
    std::unique_ptr<QProcess> watcher;
    std::unique_ptr<MqttConnection> spy;
    QList<std::pair<QString, QByteArray>> spied;
    // Appended to the watcher's command line.
    QStringList extraWatcherArguments;
    // The watcher's standard error is kept here instead of shown, when set before it starts.
    bool keepWatcherErrors = false;
    // Grows over all runs of the watcher in a test and is complete only after stopWatcher().
    QByteArray watcherErrors;
    // Threads of each simulated unit: a room of many units needs few each.
    std::size_t unitWorkerThreads = sim::UnitOptions{}.workerThreads;

    // The watcher stops before the units, so that it does not poll units that are already gone.
    void TearDown() override {
        stopWatcher();
        for (auto &unit : units) unit->stop();
    }

    BrokerSettings settings(const QString &clientId, const QString &user, const QString &password) const {
        BrokerSettings settings;
        settings.host = QStringLiteral("localhost");
        settings.port = broker.port();
        settings.tls = true;
        settings.caFile = broker.caFile();
        settings.user = user;
        settings.password = password;
        settings.room = QStringLiteral("room-1");
        // Must differ between connections open at the same time: an MQTT broker drops the older
        // connection when a second one arrives with the same id.
        settings.clientId = clientId;
        settings.keepAlive = 5s;
        settings.reconnectFirst = kReconnectFirst;
        settings.reconnectLongest = kReconnectLongest;
        return settings;
    }

    // All desks share one login and differ only in their client id.
    BrokerSettings deskSettings(const QString &clientId) const {
        return settings(clientId, QStringLiteral("desk"), QString::fromLatin1(kDeskPassword));
    }

    // Each unit has its own login and web-server password, all of which must stay off the broker.
    Configuration addUnit(int alerts) {
        // Counts from zero, so the first unit is "Unit 0" with the login unit-user-0.
        const int n = int(units.size());
        sim::UnitOptions options;
        // Read here, so a test must change the number before it adds the unit.
        options.workerThreads = unitWorkerThreads;
        options.user = "unit-user-" + std::to_string(n);
        options.password = "unit-secret-" + std::to_string(n);
        options.basicAuth =
            std::make_pair("web-user-" + std::to_string(n), "web-secret-" + std::to_string(n));
        auto unit = std::make_unique<sim::UnitSimulator>(options);
        // The configuration gets the port returned, not the 0 passed in.
        const int port = unit->start(0);
        // Alert ids start at 1: addUnit(2) creates 1 and 2, so a test that adds more goes on from
        // 3.
        for (int i = 0; i < alerts; ++i) addAlert(*unit, i + 1);
        Configuration::Fields fields;
        fields.name = QStringLiteral("Unit %1").arg(n);
        fields.url = QStringLiteral("127.0.0.1");
        fields.port = port;
        fields.username = QString::fromStdString(options.user);
        fields.password = QString::fromStdString(options.password);
        fields.enableWebServerAuth = true;
        fields.webServerUsername = QString::fromStdString(options.basicAuth->first);
        fields.webServerPassword = QString::fromStdString(options.basicAuth->second);
        fields.enableAlertNotifications = true;
        units.push_back(std::move(unit));
        configs.append(Configuration(fields));
        // Tests build topics from this configuration's id, so it has to be the one that desks and
        // watcher are given.
        return configs.constLast();
    }

    static void addAlert(sim::UnitSimulator &unit, int id) {
        unit.addAlert({{"id", id}, {"device", "Sensore " + std::to_string(id)}, {"state", "ALLARME"}});
    }

    QString configFile() {
        const QString path = dir.filePath(QStringLiteral("config.nbr"));
        // Opening for writing only truncates the file, so each start replaces the earlier list.
        // The file is closed on return, before the watcher is launched to read it.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(compactJsonUtf8(configurationsToJson(configs)));
        return path;
    }

    // Used for both runs in startWatcher(), which therefore share one data directory. It also
    // outlives a restart within a test. At 200 ms between polls, ten cycles take about two
    // seconds.
    QStringList watcherArguments() const {
        return {QStringLiteral("--broker"),
                QStringLiteral("localhost"),
                QStringLiteral("--port"),
                QString::number(broker.port()),
                QStringLiteral("--ca-file"),
                broker.caFile(),
                QStringLiteral("--user"),
                QStringLiteral("watcher"),
                QStringLiteral("--room"),
                QStringLiteral("room-1"),
                QStringLiteral("--interval-ms"),
                QStringLiteral("200"),
                QStringLiteral("--keep-alive"),
                QStringLiteral("5"),
                QStringLiteral("--reconnect-ms"),
                QStringLiteral("%1,%2").arg(kReconnectFirst.count()).arg(kReconnectLongest.count()),
                QStringLiteral("--watcher-id"),
                QString::fromLatin1(kWatcherId),
                QStringLiteral("--data-dir"),
                dir.filePath(QStringLiteral("watch"))};
    }

    // What the spy has seen on one topic, in the order the broker delivered it.
    QList<QByteArray> spiedOn(const QString &topic) const {
        // The recorded list only grows, so a size taken earlier is the index of the first message
        // after it, which tests use to look at new messages only.
        QList<QByteArray> bodies;
        for (const auto &[spiedTopic, payload] : spied)
            if (spiedTopic == topic) bodies.append(payload);
        return bodies;
    }

    // Takes two runs: the first stores the broker password and exits, the second watches. A failed
    // ASSERT leaves only this function, not the test that called it.
    void startWatcher() {
        QProcess store;
        store.start(QStringLiteral(NUBRELA_WATCH_PROGRAM), watcherArguments()
                                                               << QStringLiteral("--store-broker-password"));
        ASSERT_TRUE(store.waitForStarted());
        // The password goes through standard input, not the command line, and must be the one
        // roomLogins() gives the watcher.
        store.write(QByteArray(kWatcherPassword) + '\n');
        store.closeWriteChannel();
        ASSERT_TRUE(store.waitForFinished(30000));
        ASSERT_EQ(store.exitCode(), 0) << store.readAllStandardError().toStdString();

        watcher = std::make_unique<QProcess>();
        watcher->setProcessChannelMode(keepWatcherErrors ? QProcess::SeparateChannels
                                                         : QProcess::ForwardedErrorChannel);
        if (keepWatcherErrors)
            QObject::connect(watcher.get(), &QProcess::readyReadStandardError, watcher.get(),
                             [this] { watcherErrors += watcher->readAllStandardError(); });
        // Extra arguments follow the fixed ones, so a test may give an option again, as the one
        // with two brokers does with --broker. The run that stores the password does not get them.
        watcher->start(QStringLiteral(NUBRELA_WATCH_PROGRAM), watcherArguments() << extraWatcherArguments
                                                                                 << QStringLiteral("--import")
                                                                                 << configFile());
        ASSERT_TRUE(watcher->waitForStarted());
    }

    void stopWatcher() {
        // Makes a second call harmless, such as the one from TearDown() after a test has stopped
        // or killed the watcher itself.
        if (!watcher || watcher->state() == QProcess::NotRunning) return;
        watcher->terminate();
        // Ten seconds for an orderly end, in which the watcher can say goodbye and print its stall
        // report; after that it is killed.
        if (!watcher->waitForFinished(10000)) {
            watcher->kill();
            watcher->waitForFinished();
        }
        // Picks up what was still buffered when the process ended.
        if (keepWatcherErrors) watcherErrors += watcher->readAllStandardError();
    }

    void startSpy() {
        spy = std::make_unique<MqttConnection>(
            settings(QStringLiteral("spy"), QStringLiteral("spy"), QStringLiteral("spy-broker-pw")));
        // Subscribes at every connection, not just once, so that recording goes on after a broker
        // restart. Both handlers are connected before start(), so the first connection is not
        // missed.
        QObject::connect(spy.get(), &MqttConnection::connected, spy.get(),
                         [this] { spy->subscribe(QStringLiteral("#"), 1); });
        QObject::connect(spy.get(), &MqttConnection::messageReceived, spy.get(),
                         [this](const QString &topic, const QByteArray &payload, bool) {
                             spied.append({topic, payload});
                         });
        QString error;
        ASSERT_TRUE(spy->start(&error)) << error.toStdString();
    }

    static bool following(const HeadlessDesk &desk) {
        return desk.follower->state() == RoomFollower::RoomState::following;
    }
};

} // namespace nubrela::testing
