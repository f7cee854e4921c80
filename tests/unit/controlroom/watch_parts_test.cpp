/*
 * Checks two parts of the watch program: the store that keeps credentials in a JSON file, and the
 * parser that turns a command line into options. The store tests work on real files in a temporary
 * folder and wait for each task with QCoro::waitFor, so every read, write and removal is finished
 * before the next step looks at the file. The option test needs no files: a list of arguments goes
 * in, and an outcome with the filled options comes out. The tests share no state.
 */
#include "watch/credential_file_store.h"
#include "watch/watch_options.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// The watch subfolder does not exist when the store is built, so the store has to create it as
// well as the file, both with narrow permissions.
TEST(CredentialFileStore, KeepsItsSecretsInAFileOnlyItsOwnerMayReadInAFolderOnlyTheOwnerMayEnter) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("watch/credentials.json"));
    CredentialFileStore store(path);
    // With no file yet, a key is absent rather than failed; the damaged file in the next test
    // gives failed instead.
    EXPECT_TRUE(QCoro::waitFor(store.read(QStringLiteral("k"))).absent());
    ASSERT_TRUE(QCoro::waitFor(store.write(QStringLiteral("k"), QStringLiteral("secret"))));
    // A second key in the same file lets the removal below show that it takes out one entry and
    // keeps the rest.
    ASSERT_TRUE(QCoro::waitFor(store.write(QStringLiteral("other"), QStringLiteral("two"))));
    // Qt reports the permissions of the file's owner and of the current user separately. For a
    // file owned by the user running the test, mode 0600 therefore gives all four flags, and
    // comparing for equality rules out any group or other bit.
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // On a folder, the read bit lets a process list the names and the execute bit lets it enter.
    const QFileDevice::Permissions folder = QFile::permissions(QFileInfo(path).absolutePath());
    EXPECT_FALSE(folder & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("k"))).text, QStringLiteral("secret"));
    ASSERT_TRUE(QCoro::waitFor(store.remove(QStringLiteral("k"))));
    EXPECT_TRUE(QCoro::waitFor(store.read(QStringLiteral("k"))).absent());
    EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("other"))).text, QStringLiteral("two"));
}

// Text that does not parse must make a read fail, not look like an empty store: a write that took
// it for empty would replace entries that might still be recovered by hand.
TEST(CredentialFileStore, ADamagedFileIsAnErrorAndIsNeverOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("credentials.json"));
    {
        // Leaving this scope destroys the QFile, which flushes and closes it, so the store finds
        // the bytes on disk.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"configurations\": [trunc");
    }
    CredentialFileStore store(path);
    EXPECT_TRUE(QCoro::waitFor(store.read(QStringLiteral("configurations"))).failed());
    EXPECT_FALSE(QCoro::waitFor(store.write(QStringLiteral("k"), QStringLiteral("v"))));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{\"configurations\": [trunc"));
}

TEST(WatchOptions, TheCommandLineGivesHelpVersionUsageErrorsOrTheWatch) {
    using Outcome = ParsedWatchOptions::Outcome;
    struct Case {
        const char *name;
        QStringList arguments;
        // The refused values sit at the edges of what is accepted: 70000 is above 65535, the
        // largest port, " , " holds only blank entries and so names no broker, and 500,100 puts
        // the first wait above the longest.
        Outcome want;
    };
    // clang-format off
    const Case cases[] = {
        {"help",             {QStringLiteral("--help")},                       Outcome::helpShown},
        {"version",          {QStringLiteral("--version")},                    Outcome::versionShown},
        {"defaults",         {},                               Outcome::run},
        {"unknown option",   {QStringLiteral("--frobnicate")},                 Outcome::usageError},
        {"stray argument",   {QStringLiteral("config.nbr")},                   Outcome::usageError},
        {"port not number",  {QStringLiteral("--port"), QStringLiteral("x")},                  Outcome::usageError},
        {"port too high",    {QStringLiteral("--port"), QStringLiteral("70000")},              Outcome::usageError},
        {"room with slash",  {QStringLiteral("--room"), QStringLiteral("a/b")},                Outcome::usageError},
        {"room wildcard",    {QStringLiteral("--room"), QStringLiteral("#")},                  Outcome::usageError},
        {"interval zero",    {QStringLiteral("--interval"), QStringLiteral("0")},              Outcome::usageError},
        {"keep-alive short", {QStringLiteral("--keep-alive"), QStringLiteral("1")},            Outcome::usageError},
        {"no broker",        {QStringLiteral("--broker"), QStringLiteral(" , ")},              Outcome::usageError},
        {"broker port bad",  {QStringLiteral("--broker"), QStringLiteral("a,b:0")},            Outcome::usageError},
        {"waits reversed",   {QStringLiteral("--reconnect-ms"), QStringLiteral("500,100")},    Outcome::usageError},
        {"waits one",        {QStringLiteral("--reconnect-ms"), QStringLiteral("500")},        Outcome::usageError},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The program name goes in front, as in the arguments Qt hands to an application, so the
        // defaults case parses a list of one element.
        EXPECT_EQ(parseWatchOptions(QStringList{QStringLiteral("nubrela-watch")} + c.arguments).outcome,
                  c.want);
    }
    const ParsedWatchOptions plain =
        parseWatchOptions({QStringLiteral("nubrela-watch"), QStringLiteral("--no-tls")});
    // Without --port, the port follows the TLS switch: 1883 for plain MQTT, 8883 with TLS.
    EXPECT_FALSE(plain.options.broker.tls);
    EXPECT_EQ(plain.options.broker.port, 1883);
    const ParsedWatchOptions secure = parseWatchOptions({QStringLiteral("nubrela-watch")});
    EXPECT_TRUE(secure.options.broker.tls); // on unless switched off
    EXPECT_EQ(secure.options.broker.port, 8883);
    EXPECT_EQ(secure.options.broker.reconnectFirst, Durations::product().roomReconnectFirst);

    // Several brokers are tried in order, each on the common port unless it names its own.
    const ParsedWatchOptions two =
        parseWatchOptions({QStringLiteral("nubrela-watch"), QStringLiteral("--port"), QStringLiteral("1884"),
                           QStringLiteral("--broker"), QStringLiteral("a.example, b.example:8884,[::1]:1885"),
                           QStringLiteral("--reconnect-ms"), QStringLiteral("20,300")});
    // Checked before the options, which only count after a successful parse; on failure the
    // parser's own text is printed.
    ASSERT_EQ(two.outcome, Outcome::run) << two.text.toStdString();
    // a.example names no port and takes 1884 from --port, while b.example keeps its 8884 and loses
    // the blank before it. The brackets around ::1 separate the address's own colons from the one
    // before 1885, and are dropped from the host.
    const QList<BrokerAddress> want{{QStringLiteral("a.example"), 1884},
                                    {QStringLiteral("b.example"), 8884},
                                    {QStringLiteral("::1"), 1885}};
    EXPECT_EQ(two.options.broker.addresses(), want);
    EXPECT_EQ(two.options.broker.reconnectFirst, std::chrono::milliseconds(20));
    EXPECT_EQ(two.options.broker.reconnectLongest, std::chrono::milliseconds(300));
}

} // namespace
} // namespace nubrela
