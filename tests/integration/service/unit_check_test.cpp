// nubrela-unit-check against a simulated unit: one line per operation, exit status 0 when the unit
// passed, 1 when it did not, 2 for a wrong command line.
#include "app/models/json_text.h"

#include "tests/integration/service/sim_unit.h"
#include "tests/integration/service/unit_check_run.h"
#include "tests/support/hostile_json.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using testing::CheckRun;
using testing::runCheck;
using testing::SimUnit;

// One simulated unit serves the whole test and its state moves one way: enabled with one alert,
// then disabled, then stopped. The blocks depend on that order, while the record made at the start
// is reused for all of them.
TEST(UnitCheck, EachOperationPrintsOneLine) {
    SimUnit unit;
    // Added before the first run, since the fetch-alerts case expects these four fields back in
    // its one line.
    unit.sim->addAlert({{"id", "4"}, {"device", "Door"}, {"state", "open"}, {"time", "t"}});
    const QByteArray record = compactJsonUtf8(unit.config().toJson());
    struct Case {
        const char *operation;
        // The whole of standard output, newline included, so a second line or stray text fails the
        // case.
        QByteArray want;
    };
    // clang-format off
    const Case cases[] = {
        {"reachable", "true\n"},
        {"validate-status", "ok\n"},
        {"validate-alerts", "ok\n"},
        {"probe", "ok\n"},
        {"probe-retry", "ok\n"},
        {"check", "ok\n"},
        {"fetch-alerts", R"({"count":1,"alerts":[{"id":"4","device":"Door","state":"open","time":"t"}]})" "\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation);
        const CheckRun run = runCheck({QString::fromLatin1(c.operation)}, record);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.want);
    }

    // A result other than ok is a unit that did not pass; the record may come from a file.
    unit.sim->setEnabled(false);
    // Must live until the run below has ended, because a QTemporaryFile removes its file when
    // destroyed.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(record);
    // The tool is another process and opens the file by name: bytes still in this object's buffer
    // would be invisible to it.
    file.flush();
    // No input is passed, so standard input is empty and the record can only have come from the
    // file.
    const CheckRun run = runCheck({QStringLiteral("validate-status"), file.fileName()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "notEnabled\n");
    // From here nothing answers, so the same record that gave notEnabled now gives unreachable.
    unit.sim->stop();
    const CheckRun unreachable = runCheck({QStringLiteral("check")}, record);
    EXPECT_EQ(unreachable.out, "unreachable\n");
    EXPECT_EQ(unreachable.exitCode, 1);
    const CheckRun notReachable = runCheck({QStringLiteral("reachable")}, record);
    EXPECT_EQ(notReachable.out, "false\n");
    EXPECT_EQ(notReachable.exitCode, 1) << "a script tests the exit status, not the word";
    // With no unit to ask, the output is still a complete JSON object with a count of 0, so a
    // reader can parse it in the same way as a real list.
    EXPECT_EQ(runCheck({QStringLiteral("fetch-alerts")}, record).out, "{\"count\":0,\"alerts\":[]}\n");
}

// A hostile answer ends the operation with its usual result; the tool does not crash.
TEST(UnitCheck, HostileAnswersGiveTheirResultAndNoCrash) {
    // Both faults answer with status 200, so the results below come from the body and not from an
    // HTTP error. The bodies have the outer shape of an answer and carry the deep value under the
    // key x.
    SimUnit unit;
    const QByteArray deep = testing::nestedArrays(100'000);
    unit.sim->setFault(sim::RequestKind::status,
                       sim::Fault{.statusCode = 200,
                                  .body = QByteArray(R"({"response":{"x":)" + deep + "}}").toStdString()});
    // The closing text ends the alert, the array and the outer object in that order, so the
    // brackets balance and depth is the only thing unusual about the syntax.
    unit.sim->setFault(
        sim::RequestKind::alerts,
        sim::Fault{.statusCode = 200,
                   .body = QByteArray(R"({"count":1,"alerts":[{"x":)" + deep + "}]}").toStdString()});
    const QByteArray record = compactJsonUtf8(unit.config().toJson());
    // The result depends on the operation: probe reports unknown where check and validate-alerts
    // report incompatible for the same unit.
    EXPECT_EQ(runCheck({QStringLiteral("probe")}, record).out, "unknown\n");
    EXPECT_EQ(runCheck({QStringLiteral("check")}, record).out, "incompatible\n");
    EXPECT_EQ(runCheck({QStringLiteral("validate-alerts")}, record).out, "incompatible\n");
    const CheckRun fetched = runCheck({QStringLiteral("fetch-alerts")}, record);
    // Unlike validate-alerts, fetch-alerts passes here with an empty list, so its exit status
    // alone does not tell that the alerts could be read.
    EXPECT_EQ(fetched.exitCode, 0);
    EXPECT_EQ(fetched.out, "{\"count\":0,\"alerts\":[]}\n");
    // The record itself, nested as deep, is refused as not JSON.
    EXPECT_EQ(runCheck({QStringLiteral("probe")}, deep).exitCode, 2);
}

// No unit is started: every case must end with 2, while a run that got as far as a failed unit
// would end with 1. The pin cases each break one rule. With 63 letters and a g the length is the
// right 64 but one character is not hexadecimal; with 30 times "AA:" and then "AAAA" there are 60
// + 4 = 64 digits but only 30 colons, where full pairs need 31, so counting digits would not catch
// it.
TEST(UnitCheck, BadUsageAndRejectedRecordsExitWithTwo) {
    // Valid as a record, but without an id and without HTTPS. The cases for a pin on plain HTTP
    // and for a profile without id rely on both gaps, so adding either here would take away what
    // they test.
    const QByteArray good = R"({"name":"P","url":"127.0.0.1","port":1,"username":"a","password":"b"})";
    struct Case {
        const char *name;
        QStringList args;
        // Sent on standard input; empty for the missing file, where the record is named by path
        // instead.
        QByteArray input;
        // A fragment that standard error must contain. It tells the cases apart, since they all
        // share the exit status.
        const char *message;
    };
    // clang-format off
    const Case cases[] = {
        {"no operation", {}, good, "Usage:"},
        {"unknown operation", {QStringLiteral("status")}, good, "unknown operation"},
        {"unknown option", {QStringLiteral("--bogus"), QStringLiteral("probe")}, good, "Unknown option"},
        {"too many arguments", {QStringLiteral("probe"), QStringLiteral("a"), QStringLiteral("b")}, good, "Usage:"},
        {"missing file", {QStringLiteral("probe"), QStringLiteral("/nonexistent/config.json")}, {}, "cannot read"},
        {"not JSON", {QStringLiteral("probe")}, "{", "not JSON"},
        {"port as a string", {QStringLiteral("probe")},
         R"({"name":"P","url":"127.0.0.1","port":"1","username":"a","password":"b"})", "port"},
        {"not an object", {QStringLiteral("probe")}, "[]", "rejected"},
        {"a pin one digit short", {QStringLiteral("--pin"), QString(63, u'a'), QStringLiteral("probe")}, good, "not a SHA-256"},
        {"a pin with a digit too many", {QStringLiteral("--pin"), QString(65, u'a'), QStringLiteral("probe")}, good, "not a SHA-256"},
        {"a pin that is not hexadecimal", {QStringLiteral("--pin"), QString(63, u'a') + u'g', QStringLiteral("probe")}, good, "not a SHA-256"},
        {"a pin's pairs run together", {QStringLiteral("--pin"), QStringLiteral("AA:").repeated(30) + QStringLiteral("AAAA"), QStringLiteral("probe")}, good, "not a SHA-256"},
        {"a pin and a profile", {QStringLiteral("--pin"), QString(64, u'a'), QStringLiteral("--profile"), QStringLiteral("p"), QStringLiteral("probe")}, good, "give one"},
        {"a pin and first use", {QStringLiteral("--pin"), QString(64, u'a'), QStringLiteral("--trust-on-first-use"), QStringLiteral("probe")}, good, "--trust-on-first-use"},
        {"a pin for plain HTTP", {QStringLiteral("--pin"), QString(64, u'a'), QStringLiteral("probe")}, good, "HTTPS"},
        {"a profile for a record without id", {QStringLiteral("--profile"), QStringLiteral("p"), QStringLiteral("probe")}, good, "id"},
        {"a profile name with a slash", {QStringLiteral("--profile"), QStringLiteral("a/b"), QStringLiteral("probe")}, good, "profile name"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CheckRun run = runCheck(c.args, c.input);
        EXPECT_EQ(run.exitCode, 2);
        // A script that reads the result from standard output must not find an error text there.
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
    }
}

// Neither run gets a record: both options must be answered before the tool asks for one.
TEST(UnitCheck, HelpAndVersionGoToStandardOutputWithZero) {
    const CheckRun help = runCheck({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: ")) << help.out.constData();
    EXPECT_TRUE(help.out.contains("fetch-alerts")) << help.out.constData();
    EXPECT_TRUE(help.out.contains("Exit status: 0")) << help.out.constData();
    // The value placeholders are part of the match, so renaming one in the help text fails here
    // too.
    for (const char *option : {"--pin <SHA256>", "--profile <NAME>", "--trust-on-first-use"})
        EXPECT_TRUE(help.out.contains(option)) << option;
    EXPECT_TRUE(help.err.isEmpty()) << help.err.constData();
    const CheckRun version = runCheck({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // Only the major number is fixed: any 1.x version passes, and a step to 2 needs a change here.
    EXPECT_TRUE(version.out.startsWith("nubrela-unit-check 1.")) << version.out.constData();
}

} // namespace
} // namespace nubrela
