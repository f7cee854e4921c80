#include "app/platform/fprintd_authenticator.h"
#include "tests/support/event_loop_waits.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kDevicePath = QStringLiteral("/net/reactivated/Fprint/Device/0");

// The test's private session bus stands in for the system bus: the product's default connection
// and the stand-in service both take it for the system bus.
QDBusConnection systemLikeBus() {
    // The static initialiser runs once, before the first call of systemBus(). Qt opens that shared
    // connection on first use and keeps it, so an address set later would have no effect on it.
    static const bool redirected = [] {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
        return true;
    }();
    Q_UNUSED(redirected);
    return QDBusConnection::systemBus();
}

// fprintd as python-dbusmock serves it from our template, with the parameters of one case.
class FakeFprintd {
public:
    explicit FakeFprintd(const QByteArray &parameters) {
        // The child process inherits the environment, so the redirected address must be in place
        // before start().
        systemLikeBus();
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                QStringLiteral("--template"), QStringLiteral(NUBRELA_FPRINTD_MOCK),
                                QStringLiteral("--parameters"), QString::fromUtf8(parameters)});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        // The outcome of this wait is not kept, since a constructor cannot use the fatal
        // assertions. Tests ask isUp() straight afterwards instead.
        waitUntil([] { return systemLikeBus().interface()->isServiceRegistered(kService).value(); }, 10s);
    }
    ~FakeFprintd() {
        m_process.terminate();
        m_process.waitForFinished(5'000);
        waitUntil([] { return !systemLikeBus().interface()->isServiceRegistered(kService).value(); }, 5s);
    }

    bool isUp() const { return systemLikeBus().interface()->isServiceRegistered(kService).value(); }

    // How often the device's method was called.
    int calls(const QString &method) const {
        // Asks the mock's own interface on the device object for the recorded calls of that method
        // and counts the entries in the answer.
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kDevicePath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                           QStringLiteral("GetMethodCalls"));
        call.setArguments({method});
        const QDBusMessage reply = systemLikeBus().call(call);
        // An error answer gives -1, which keeps "could not be asked" apart from "was never
        // called", which is 0.
        if (reply.type() != QDBusMessage::ReplyMessage) return -1;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        int count = 0;
        list.beginArray();
        while (!list.atEnd()) {
            QVariant entry;
            // The content of an entry is not used, but reading it moves the argument on to the
            // next; without that atEnd() would never become true.
            list >> entry;
            ++count;
        }
        list.endArray();
        return count;
    }

private:
    QProcess m_process;
};

using Prompt = BiometricPrompt;

struct Attempt {
    bool recognised = false;
    QList<Prompt> prompts;
};

// Runs the event loop until the attempt has finished, so the callback's reference to the local
// result holds for the whole run. Prompts are kept in the order they came, repeats included.
Attempt authenticate(FprintdAuthenticator &authenticator) {
    Attempt attempt;
    attempt.recognised = QCoro::waitFor(authenticator.authenticate(
        QStringLiteral("reason"), [&attempt](Prompt prompt) { attempt.prompts.append(prompt); }));
    return attempt;
}

TEST(FprintdAuthenticator, TellsWhatTheReaderExpectsAndGivesItsAnswer) {
    struct Case {
        const char *name;
        // Each list inside "scans" answers one VerifyStart, and each entry is a result with a flag
        // that says whether that scan is finished. A retry with false goes on in the same scan, so
        // "asks again" needs 1 start; the same retry with true ends it, so the match comes from a
        // second start.
        QByteArray parameters;
        bool wantSupported;
        // With three misses the script holds a fourth scan that would match. Expecting 3 starts
        // and failure shows that the attempt gives up before it, and the last miss brings no
        // further noMatch prompt.
        bool wantRecognised;
        QList<Prompt> wantPrompts;
        int wantScans; // VerifyStart calls; -1: no device to ask
    };
    // clang-format off
    const Case cases[] = {
        {"a press reader that matches", R"({"scans": [[["verify-match", true]]]})",
         true, true, {Prompt::placeFinger}, 1},
        {"a swipe reader that asks again, then matches",
         R"({"scan_type": "swipe", "scans": [[["verify-retry-scan", false], ["verify-swipe-too-short", false],
             ["verify-finger-not-centered", false], ["verify-remove-and-retry", false], ["verify-match", true]]]})",
         true, true, {Prompt::swipeFinger, Prompt::swipeAgain, Prompt::swipeTooShort, Prompt::fingerNotCentered,
                      Prompt::removeAndRetry}, 1},
        {"a press reader asks again", R"({"scans": [[["verify-retry-scan", false], ["verify-match", true]]]})",
         true, true, {Prompt::placeFinger, Prompt::placeAgain}, 1},
        {"no match, then a match", R"({"scans": [[["verify-no-match", true]], [["verify-match", true]]]})",
         true, true, {Prompt::placeFinger, Prompt::noMatch}, 2},
        {"no match three times", R"({"scans": [[["verify-no-match", true]], [["verify-no-match", true]],
                                               [["verify-no-match", true]], [["verify-match", true]]]})",
         true, false, {Prompt::placeFinger, Prompt::noMatch, Prompt::noMatch}, 3},
        {"a finished retry starts a new scan", R"({"scans": [[["verify-retry-scan", true]], [["verify-match", true]]]})",
         true, true, {Prompt::placeFinger, Prompt::placeAgain}, 2},
        {"the reader goes away", R"({"scans": [[["verify-disconnected", true]]]})",
         true, false, {Prompt::placeFinger}, 1},
        {"no enrolled finger", R"({"fingers": []})", false, false, {Prompt::placeFinger}, 1},
        {"no device", R"({"device": false})", false, false, {}, -1},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeFprintd fprintd(c.parameters);
        ASSERT_TRUE(fprintd.isUp());
        FprintdAuthenticator authenticator; // the product's own choice of bus
        EXPECT_EQ(QCoro::waitFor(authenticator.isDeviceSupported()), c.wantSupported);
        // The attempt is made even where the device was reported as unsupported. With no enrolled
        // finger it still prompts, starts one scan and then fails.
        const Attempt attempt = authenticate(authenticator);
        EXPECT_EQ(attempt.recognised, c.wantRecognised);
        EXPECT_EQ(attempt.prompts, c.wantPrompts);
        // Without a device there is no object to ask, so the call counts below would mean nothing.
        if (c.wantScans < 0) continue;
        EXPECT_EQ(fprintd.calls(QStringLiteral("VerifyStart")), c.wantScans);
        // Several scans share one claim: the case with 3 starts still expects a single Claim and a
        // single Release.
        EXPECT_EQ(fprintd.calls(QStringLiteral("Claim")), 1);
        EXPECT_EQ(fprintd.calls(QStringLiteral("Release")), 1) << "the reader is always given back";
    }
}

TEST(FprintdAuthenticator, ACancelOrTheTimeLimitEndsTheAttemptAsAFailure) {
    struct Case {
        const char *name;
        bool cancel;
    };
    const Case cases[] = {{"cancelled", true}, {"time limit", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeFprintd fprintd(R"({"scans": [[]]})"); // the reader waits for a finger that never comes
        ASSERT_TRUE(fprintd.isUp());
        // A cancel must end the attempt long before its limit.
        FprintdAuthenticator authenticator(systemLikeBus(), c.cancel ? 1h : 300ms);
        QList<Prompt> prompts;
        // The task is held and not waited for, so the test can act while the attempt is running.
        QCoro::Task<bool> attempt =
            authenticator.authenticate(QStringLiteral("reason"), [&prompts](Prompt p) { prompts.append(p); });
        // VerifyStart marks the point where the attempt is really waiting for a finger. A cancel
        // sent earlier would test something else, as the last part of this test shows.
        ASSERT_TRUE(waitUntil([&] { return fprintd.calls(QStringLiteral("VerifyStart")) == 1; }));
        EXPECT_EQ(prompts, QList<Prompt>{Prompt::placeFinger});
        if (c.cancel) authenticator.cancel();
        // Five seconds are far below the one-hour limit of the cancelled case, so there only the
        // cancel can have ended the attempt; in the other case the 300 ms limit has to.
        ASSERT_TRUE(waitUntil([&] { return attempt.isReady(); }, 5s));
        EXPECT_FALSE(QCoro::waitFor(std::move(attempt)));
        EXPECT_EQ(fprintd.calls(QStringLiteral("VerifyStop")), 1);
        EXPECT_EQ(fprintd.calls(QStringLiteral("Release")), 1);
    }

    // Two wake-ups posted at once (a double cancel here, the reader's answer and the time limit
    // in the field): the second reaches the wait only after the first has ended it.
    {
        FakeFprintd fprintd(R"({"scans": [[]]})");
        ASSERT_TRUE(fprintd.isUp());
        FprintdAuthenticator authenticator(systemLikeBus(), 1h);
        // No prompt callback is given here, so the attempt must also run with an empty one.
        QCoro::Task<bool> attempt = authenticator.authenticate(QStringLiteral("reason"), {});
        ASSERT_TRUE(waitUntil([&] { return fprintd.calls(QStringLiteral("VerifyStart")) == 1; }));
        authenticator.cancel();
        authenticator.cancel();
        ASSERT_TRUE(waitUntil([&] { return attempt.isReady(); }, 5s));
        EXPECT_FALSE(QCoro::waitFor(std::move(attempt)));
        // The second cancel must not run the clean-up again: one Release, not two.
        EXPECT_EQ(fprintd.calls(QStringLiteral("Release")), 1);
    }

    // A cancel with no attempt under way changes nothing for the next one.
    FakeFprintd fprintd(R"({"scans": [[["verify-match", true]]]})");
    FprintdAuthenticator authenticator;
    // The cancel must not be remembered, or the matching scan that follows would be reported as a
    // failure.
    authenticator.cancel();
    EXPECT_TRUE(authenticate(authenticator).recognised);
}

TEST(FprintdAuthenticator, WithoutTheServiceNothingIsSupported) {
    FprintdAuthenticator authenticator(systemLikeBus(), 1s);
    EXPECT_FALSE(QCoro::waitFor(authenticator.isDeviceSupported()));
    EXPECT_FALSE(authenticate(authenticator).recognised);
}

} // namespace
} // namespace nubrela
