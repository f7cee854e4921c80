/*
 * Drives the desktop notification and launcher badge code over a real session bus and checks the
 * D-Bus messages that come out. For notifications, a mock daemon runs in a child process, and each
 * test reads back the calls it logged and compares their arguments by position. The badge is a
 * broadcast signal with no server behind it, so a listener on a second connection collects it
 * instead. The tests share one bus and one service name, so a server has to be up before a test
 * relies on it and off the bus before the next test begins.
 */
#include "app/models/json_text.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/notification_texts.h"
#include "app/platform/freedesktop_notifications.h"
#include "app/platform/launcher_entry_badge.h"
#include "tests/support/event_loop_waits.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QProcess>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// One logged call, its arguments unwrapped from their variants. For Notify the positions follow
// the desktop notification specification: 0 application name, 1 id to replace, 3 summary, 4 body,
// 5 actions, 6 hints, 7 timeout.
struct RecordedCall {
    QString method;
    QVariantList args;
};

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");

// The id decides which earlier notification gets replaced and the name ends up in the title, so
// the tests vary just these two.
Configuration system(const QString &id, const QString &name) {
    Configuration::Fields fields;
    fields.id = id;
    fields.name = name;
    fields.url = QStringLiteral("127.0.0.1");
    fields.port = 1;
    return Configuration(fields);
}

// A notification server on the test's private session bus that records every call it gets.
class NotificationServer {
public:
    // Blocks until the service name is on the bus, because starting the process says nothing about
    // when it is ready. The result of the wait is dropped here, which is why tests assert isUp()
    // before going on.
    explicit NotificationServer(const QString &capabilities = {}) {
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                              QStringLiteral("notification_daemon")};
        // Empty capabilities leave the template's defaults in force. A value is passed as JSON:
        // "body" becomes {"capabilities": "body"}.
        if (!capabilities.isEmpty())
            arguments << QStringLiteral("--parameters")
                      << QStringLiteral(R"({"capabilities": "%1"})").arg(capabilities);
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(arguments);
        m_process.start();
        auto *bus = QDBusConnection::sessionBus().interface();
        waitUntil([bus] { return bus->isServiceRegistered(notificationsService).value(); });
    }
    ~NotificationServer() {
        // The name must be gone from the bus, not just the process ended: the next server claims
        // the same name, and the test that starts without a server needs it unowned.
        m_process.terminate();
        m_process.waitForFinished(5'000);
        auto *bus = QDBusConnection::sessionBus().interface();
        waitUntil([bus] { return !bus->isServiceRegistered(notificationsService).value(); });
    }

    bool isUp() const {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(notificationsService);
    }

    // Asks the mock for its whole log with a blocking call and keeps the entries for one method,
    // in logged order.
    std::vector<RecordedCall> calls(const QString &method) const {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            notificationsService, QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetCalls")));
        std::vector<RecordedCall> found;
        // A failed call yields an empty list, so the caller's size check fails before any argument
        // is indexed.
        if (reply.type() != QDBusMessage::ReplyMessage) return found;
        const QDBusArgument all = reply.arguments().constFirst().value<QDBusArgument>();
        // QDBusArgument is read as a stream: every begin needs its matching end, and the fields
        // must be taken in the order sent, here timestamp, method name, then an array of variants.
        all.beginArray();
        while (!all.atEnd()) {
            RecordedCall call;
            qulonglong timestamp = 0;
            all.beginStructure();
            all >> timestamp >> call.method;
            all.beginArray();
            while (!all.atEnd()) {
                QDBusVariant value;
                all >> value;
                call.args.append(value.variant());
            }
            all.endArray();
            all.endStructure();
            // Filtered only after the entry has been read to its end; skipping earlier would leave
            // the stream in the middle of a structure.
            if (call.method == method) found.push_back(call);
        }
        all.endArray();
        return found;
    }

private:
    QProcess m_process;
};

// A nested map arrives as a still packed QDBusArgument inside the QVariant, so it needs qdbus_cast
// to become a QVariantMap.
QVariantMap hintsOf(const RecordedCall &call) {
    return qdbus_cast<QVariantMap>(call.args.at(6));
}

TEST(FreedesktopNotifications, EachSystemsNotificationReplacesItsPreviousOne) {
    NotificationServer server;
    ASSERT_TRUE(server.isUp());
    FreedesktopNotifications service;
    LauncherEntryBadge badge;
    AlertNotifications notifications(service, badge, QStringLiteral("en"));

    const AlertList alerts{*parseJson(QByteArray(R"({"device":"<b>Sensore</b> & co","state":"ALLARME"})"))};
    // waitFor runs the event loop until the coroutine ends, so the server's id for this
    // notification is known before the second one for system "a" is sent.
    QCoro::waitFor(
        notifications.showAlertNotification(system(QStringLiteral("a"), QStringLiteral("Centrale")), alerts));
    QCoro::waitFor(
        notifications.showAlertNotification(system(QStringLiteral("a"), QStringLiteral("Centrale")), alerts));
    QCoro::waitFor(notifications.showAlertNotification(
        system(QStringLiteral("b"), QStringLiteral("Magazzino")), alerts));

    // Three notifications, one query: the service is started once and then reused.
    EXPECT_EQ(server.calls(QStringLiteral("GetServerInformation")).size(), 1u);
    const auto notify = server.calls(QStringLiteral("Notify"));
    ASSERT_EQ(notify.size(), 3u);
    EXPECT_EQ(notify[0].args.at(0).toString(), QStringLiteral("Nubrela"));
    // An id of 0 asks for a new notification instead of replacing one.
    EXPECT_EQ(notify[0].args.at(1).toUInt(), 0u);
    EXPECT_EQ(notify[1].args.at(1).toUInt(), 1u); // the id the server gave the first
    EXPECT_EQ(notify[2].args.at(1).toUInt(), 0u); // another system: a notification of its own
    EXPECT_EQ(notify[0].args.at(3).toString(), QStringLiteral("Alert: Centrale"));
    EXPECT_EQ(notify[2].args.at(3).toString(), QStringLiteral("Alert: Magazzino"));
    // The server reads bodies as markup: the unit's texts arrive escaped and show as written.
    EXPECT_EQ(notify[0].args.at(4).toString(),
              QStringLiteral("&lt;b&gt;Sensore&lt;/b&gt; &amp; co \u2022 ALLARME"));
    // Only the body click, which opens the window.
    EXPECT_EQ(notify[0].args.at(5).toStringList(),
              (QStringList{QStringLiteral("default"), QStringLiteral("Nubrela")}));
    EXPECT_EQ(hintsOf(notify[0]).value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("nubrela"));
    // A timeout of -1 leaves the expiry to the server's own settings.
    EXPECT_EQ(notify[0].args.at(7).toInt(), -1);
}

// This server announces "body" without "body-markup", so escaping would show literally, as "a &lt;
// b &amp; c".
TEST(FreedesktopNotifications, APlainTextServerGetsTheBodyAsItIs) {
    NotificationServer server(QStringLiteral("body"));
    ASSERT_TRUE(server.isUp());
    FreedesktopNotifications service;
    ASSERT_EQ(QCoro::waitFor(service.start()), NotificationService::StartResult::started);
    EXPECT_TRUE(QCoro::waitFor(
        service.show(7, QStringLiteral("Alert: A"), QStringLiteral("a < b & c"), QStringLiteral("A"))));
    const auto notify = server.calls(QStringLiteral("Notify"));
    ASSERT_EQ(notify.size(), 1u);
    EXPECT_EQ(notify[0].args.at(4).toString(), QStringLiteral("a < b & c"));
}

// The same service object is used before and after the server appears, which shows that a failed
// start is not remembered as final.
TEST(FreedesktopNotifications, WithoutAServerTheStartFailsAndIsTriedAgain) {
    FreedesktopNotifications service;
    LauncherEntryBadge badge;
    AlertNotifications notifications(service, badge, QStringLiteral("en"));
    EXPECT_FALSE(QCoro::waitFor(notifications.ensureNotificationsReady()));
    EXPECT_FALSE(
        QCoro::waitFor(service.show(1, QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("s"))));

    NotificationServer server;
    ASSERT_TRUE(server.isUp());
    EXPECT_TRUE(QCoro::waitFor(notifications.ensureNotificationsReady()));
    EXPECT_TRUE(notifications.notificationsReady());
}

// Listens for the launcher badge's broadcast on a connection of its own.
class BadgeListener : public QObject {
    Q_OBJECT
public:
    BadgeListener()
        : m_bus(
              QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("badge-listener"))) {
        // The empty service and path match any sender and object. The slot's parameter types must
        // fit the signal's string and variant map, or the connection is not made.
        m_bus.connect({}, {}, QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                      this, SLOT(onUpdate(QString, QVariantMap)));
    }
    ~BadgeListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("badge-listener")); }

    // The bus handles a connection's messages in order: once it has answered a call sent after
    // the match rule, the rule is in place.
    bool listening() {
        // The bus always owns this name, so true means that the round trip succeeded.
        return m_bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value();
    }

    QList<std::pair<QString, QVariantMap>> updates;

private Q_SLOTS:
    void onUpdate(const QString &app, const QVariantMap &properties) { updates.append({app, properties}); }

private:
    QDBusConnection m_bus;
};

TEST(LauncherEntryBadge, BroadcastsTheCountForTheApplicationsLauncher) {
    BadgeListener listener;
    FreedesktopNotifications service;
    LauncherEntryBadge badge;
    AlertNotifications notifications(service, badge, QStringLiteral("en"));
    ASSERT_TRUE(listener.listening()); // the listener's match rule reaches the bus first
    // A count of 4 is broadcast as 4 and visible; -3 goes out as 0 and hidden.
    QCoro::waitFor(notifications.updateAppBadgeCount(4));
    QCoro::waitFor(notifications.updateAppBadgeCount(-3));
    ASSERT_TRUE(waitUntil([&] { return listener.updates.size() >= 2; })) << "the two broadcasts";

    // The wait ends at two or more, so this also catches a surplus broadcast that has already
    // arrived.
    ASSERT_EQ(listener.updates.size(), 2);
    EXPECT_EQ(listener.updates[0].first, QStringLiteral("application://nubrela.desktop"));
    EXPECT_EQ(listener.updates[0].second.value(QStringLiteral("count")).toLongLong(), 4);
    EXPECT_TRUE(listener.updates[0].second.value(QStringLiteral("count-visible")).toBool());
    EXPECT_EQ(listener.updates[1].second.value(QStringLiteral("count")).toLongLong(), 0);
    EXPECT_FALSE(listener.updates[1].second.value(QStringLiteral("count-visible")).toBool());
}

} // namespace
} // namespace nubrela

#include "desktop_notifications_test.moc"
