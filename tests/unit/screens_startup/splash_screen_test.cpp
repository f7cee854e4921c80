#include "app/features/lock/splash_screen_state.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/pin_provider.h"
#include "tests/support/event_loop_waits.h"
#include "tests/unit/screens_startup/startup_fixture.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

using namespace nubrela;
using namespace nubrela::testing;
using Problem = SplashScreenState::LoadProblem;

namespace {

// Counts the start-up flows that have come to an end, on a route or on a problem: each is a turn
// of the splash from running to not running.
class FlowEnds {
public:
    explicit FlowEnds(SplashScreenState *splash) {
        // The member object is the connection's context, so the connection ends with the counter
        // and the lambda cannot run on a destroyed one.
        QObject::connect(splash, &SplashScreenState::changed, &m_context, [this, splash] {
            // The signal also comes for changes that end nothing, so only the turn counts:
            // running, running, stopped, stopped adds one. A flow that was never seen running is
            // not counted.
            if (splash->isRunning()) {
                m_running = true;
            } else if (m_running) {
                m_running = false;
                ++m_count;
            }
        });
    }
    // Waits until that many flows have ended.
    bool reach(int count) const {
        // The count adds up over the counter's life, so reach(2) after reach(1) waits for one more
        // flow. The second comparison refuses a surplus: with two ends, reach(1) is false. Neither
        // touches the splash, which may be gone by then.
        return waitUntil([this, count] { return m_count >= count; }) && m_count == count;
    }

private:
    QObject m_context;
    bool m_running = false;
    int m_count = 0;
};

// Every way in from the splash: which screen replaces it and which auto-direct system it is given.
TEST(SplashScreen, RoutesByPinBiometricLoginAndAutoDirectAccess) {
    struct Case {
        const char *name;
        bool pinSet;
        std::optional<bool> biometricOn; // nullopt: never stored
        bool supported;
        bool recognised;
        std::optional<QString> autoDirectId; // nullopt: auto-direct access off
        QString wantScreen;                  // "" = the splash stays, failure shown
        std::optional<QString> wantAutoDirect;
        bool wantAuthenticationAsked;
    };
    const QString deleted = QStringLiteral("cccccccc-0000-4000-8000-000000000003");
    // clang-format off
    const Case cases[] = {
        {"no PIN, biometric off", false, false, true, true, std::nullopt, QStringLiteral("HomeScreen"), std::nullopt, false},
        {"no PIN, biometric never set", false, std::nullopt, true, true, std::nullopt, QStringLiteral("HomeScreen"), std::nullopt, false},
        {"no PIN, auto-direct present", false, false, true, true, kSystemB, QStringLiteral("HomeScreen"), kSystemB, false},
        {"PIN set wins over auto-direct", true, false, true, true, kSystemA, QStringLiteral("PinScreen"), std::nullopt, false},
        {"biometric success skips the PIN", true, true, true, true, kSystemA, QStringLiteral("HomeScreen"), kSystemA, true},
        {"biometric success, no PIN", false, true, true, true, std::nullopt, QStringLiteral("HomeScreen"), std::nullopt, true},
        {"biometric cancelled, PIN set", true, true, true, false, kSystemA, QStringLiteral("PinScreen"), std::nullopt, true},
        {"biometric cancelled, no PIN", false, true, true, false, std::nullopt, QStringLiteral(""), std::nullopt, true},
        {"biometric unsupported, PIN set", true, true, false, true, std::nullopt, QStringLiteral("PinScreen"), std::nullopt, false},
        {"biometric unsupported, no PIN", false, true, false, true, std::nullopt, QStringLiteral(""), std::nullopt, false},
        {"auto-direct system deleted", false, false, true, true, deleted, QStringLiteral("HomeScreen"), std::nullopt, false},
        {"auto-direct id empty", false, false, true, true, QString(), QStringLiteral("HomeScreen"), std::nullopt, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartupFixture f;
        if (c.pinSet) f.setPin(QStringLiteral("123456"));
        if (c.biometricOn) f.platform.preferences.seed(store_keys::biometricLoginEnabled, *c.biometricOn);
        f.platform.biometric.supported = c.supported;
        f.platform.biometric.succeeds = c.recognised;
        if (c.autoDirectId) f.setAutoDirect(true, *c.autoDirectId);

        QPointer splash = f.show<SplashScreenState>(QStringLiteral("SplashScreen"));
        ASSERT_TRUE(FlowEnds(splash).reach(1));

        EXPECT_EQ(f.platform.biometric.reasons.size(), c.wantAuthenticationAsked ? 1 : 0);
        if (c.wantScreen.isEmpty()) {
            ASSERT_TRUE(f.opened.isEmpty());
            ASSERT_TRUE(splash);
            EXPECT_TRUE(splash->biometricFailed());
            EXPECT_FALSE(splash->isRunning());
            continue;
        }
        ASSERT_EQ(f.opened.size(), 1);
        EXPECT_EQ(f.opened[0].screen, c.wantScreen);
        EXPECT_EQ(f.opened[0].autoDirectId, c.wantAutoDirect);
        ASSERT_EQ(f.navigator.calls().size(), 1);
        EXPECT_EQ(f.navigator.calls()[0].action, QStringLiteral("replace")); // no way back to the splash
        if (c.autoDirectId) {
            // The keys belong to the settings screen; start-up leaves them as they are.
            EXPECT_EQ(f.platform.preferences.readText(store_keys::autoDirectAccessConfigId), *c.autoDirectId);
            EXPECT_EQ(f.platform.preferences.readBool(store_keys::autoDirectAccessEnabled), true);
        }
    }
}

// The delay's idle time goes to the way in, but only to what the flow decides anyway: the home
// screen is made out of sight when no lock will be asked for, and never while a PIN or a
// fingerprint is still to be given; a problem reading the stores is told when the delay is over.
TEST(SplashScreen, PreparesTheHomeScreenBehindItsDelayOnlyWhenNoLockComes) {
    struct Case {
        const char *name;
        bool pinSet;
        bool biometricOn;
        std::optional<QString> autoDirectId;
        bool listUnreadable;
        bool wantHomeAhead;
        QString wantScreen; // "" = the splash stays, its problem shown
        std::optional<QString> wantAutoDirect;
    };
    // clang-format off
    const Case cases[] = {
        {"no lock: made ahead, shown as it is", false, false, std::nullopt, false, true, QStringLiteral("HomeScreen"), std::nullopt},
        {"PIN set: nothing of home before it", true, false, std::nullopt, false, false, QStringLiteral("PinScreen"), std::nullopt},
        {"fingerprint login: nothing of home before it", false, true, std::nullopt, false, false, QStringLiteral("HomeScreen"), std::nullopt},
        {"auto-direct: made at the end, with its system", false, false, kSystemB, false, false, QStringLiteral("HomeScreen"), kSystemB},
        {"unreadable store: told after the delay", false, false, std::nullopt, true, false, QString(), std::nullopt},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Durations durations = shortDurations();
        durations.splashDelay = std::chrono::minutes(10); // ended by the test below
        StartupFixture f(durations);
        if (c.pinSet) f.setPin(QStringLiteral("123456"));
        f.platform.preferences.seed(store_keys::biometricLoginEnabled, c.biometricOn);
        if (c.autoDirectId) f.setAutoDirect(true, *c.autoDirectId);
        if (c.listUnreadable)
            f.platform.secureStore.setFailing(FakeSecureStore::Operation::read, store_keys::configurations);
        // The providers read the stores once as they are made; those readings are not the splash's.
        int pinReadings = 0; // the way in is known from the PIN's reading on
        QObject::connect(&f.services.pins(), &PinProvider::changed, [&pinReadings] { ++pinReadings; });
        f.services.configurations();
        ASSERT_TRUE(waitForQueuedWork());
        pinReadings = 0;
        f.platform.secureStore.holdReads();
        QPointer splash = f.show<SplashScreenState>(QStringLiteral("SplashScreen"));
        FlowEnds ends(splash);

        // Nothing is read before the splash's first frame is on screen.
        QQuickWindow window;
        int frames = 0;
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
        splash->attachWindow(&window);
        ASSERT_TRUE(waitForQueuedWork());
        EXPECT_EQ(pinReadings, 0);
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return frames >= 1; }));
        ASSERT_TRUE(waitUntil([&] { return f.platform.secureStore.pendingReads() > 0; }));
        f.platform.secureStore.releaseReads();
        ASSERT_TRUE(waitUntil([&] { return c.listUnreadable || pinReadings > 0; }));
        ASSERT_TRUE(waitForQueuedWork());

        // Still in the delay: nothing shown, nothing said, home made only without a lock.
        ASSERT_TRUE(splash);
        EXPECT_TRUE(f.navigator.calls().isEmpty());
        EXPECT_FALSE(splash->isRunning());
        EXPECT_EQ(splash->loadProblem(), Problem::None);
        EXPECT_EQ(f.navigator.preparedPages().size(), c.wantHomeAhead ? 1 : 0);
        EXPECT_EQ(f.opened.size(), c.wantHomeAhead ? 1 : 0);
        EXPECT_TRUE(f.platform.biometric.reasons.isEmpty());

        // The delay ends.
        auto *delay = splash->findChild<QTimer *>();
        ASSERT_TRUE(delay && delay->isActive());
        delay->start(0);
        ASSERT_TRUE(ends.reach(1));
        if (c.wantScreen.isEmpty()) {
            ASSERT_TRUE(splash);
            EXPECT_EQ(splash->loadProblem(), Problem::ConfigurationsUnavailable);
            EXPECT_TRUE(f.navigator.calls().isEmpty());
            continue;
        }
        ASSERT_EQ(f.navigator.calls().size(), 1);
        EXPECT_EQ(f.navigator.calls()[0].action, QStringLiteral("replace"));
        EXPECT_EQ(f.navigator.calls()[0].screen, c.wantScreen);
        ASSERT_EQ(f.opened.size(), 1); // the one made ahead is the one shown, not made again
        EXPECT_EQ(f.opened[0].screen, c.wantScreen);
        EXPECT_EQ(f.opened[0].autoDirectId, c.wantAutoDirect);
        if (c.wantHomeAhead) {
            EXPECT_EQ(f.navigator.calls()[0].state, f.navigator.preparedPages()[0].state);
        }
        EXPECT_EQ(f.platform.biometric.reasons.size(), c.biometricOn ? 1 : 0);
    }
}

TEST(SplashScreen, StartsOnlyAfterItsDelay) {
    Durations durations = shortDurations();
    durations.splashDelay = std::chrono::milliseconds(80);
    StartupFixture f(durations);
    QElapsedTimer shown;
    shown.start();
    f.show<SplashScreenState>(QStringLiteral("SplashScreen"));
    ASSERT_TRUE(waitUntil([&] { return !f.opened.isEmpty(); }));
    EXPECT_GE(shown.elapsed(), 70); // the delay's timer may fire a few per cent early
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0].screen, QStringLiteral("HomeScreen"));
}

TEST(SplashScreen, BiometricFailureOffersRetryWithTheTranslatedReason) {
    StartupFixture f;
    f.platform.preferences.seed(store_keys::biometricLoginEnabled, true);
    f.platform.biometric.succeeds = false;
    QPointer splash = f.show<SplashScreenState>(QStringLiteral("SplashScreen"));
    FlowEnds ends(splash);
    ASSERT_TRUE(ends.reach(1));
    ASSERT_TRUE(splash && splash->biometricFailed());
    EXPECT_EQ(f.platform.biometric.reasons.value(0), f.services.tr(QStringLiteral("biometric_login_reason")));
    EXPECT_NE(f.platform.biometric.reasons.value(0), QStringLiteral("biometric_login_reason"));

    f.platform.biometric.succeeds = true;
    splash->retry();
    ASSERT_TRUE(ends.reach(2));
    EXPECT_EQ(f.platform.biometric.reasons.size(), 2);
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0].screen, QStringLiteral("HomeScreen"));
}

// An authenticator that answers only when the test says so.
class HeldBiometric final : public BiometricAuthenticator {
public:
    QCoro::Task<bool> isDeviceSupported() override { co_return true; }
    QCoro::Task<bool> authenticate(QString, PromptHandler) override {
        // Counted before the first suspension, so a test can wait until the prompt is truly open.
        ++requests;
        // Polled rather than awaited on QTimer::timeout, whose private-signal argument QCoro binds
        // through a null reference.
        while (!answered) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Lowering the flag does two things: it readies the object for another attempt, and it
        // tells the waiting test that the coroutine has taken the answer.
        answered = false;
        co_return answer;
    }
    void answerWith(bool recognised) {
        answer = recognised;
        answered = true;
    }
    // Does nothing, so an attempt here ends only through answerWith, even after the splash has
    // gone.
    void cancel() override {}
    bool answered = false;
    bool answer = false;
    int requests = 0;
};

TEST(SplashScreen, ARunningFlowIsNotStartedTwiceAndAClosedSplashNavigatesNowhere) {
    HeldBiometric biometric;
    StartupFixture f(shortDurations(), &biometric);
    f.platform.preferences.seed(store_keys::biometricLoginEnabled, true);
    QPointer splash = f.show<SplashScreenState>(QStringLiteral("SplashScreen"));
    ASSERT_TRUE(waitUntil([&] { return biometric.requests == 1; }));
    EXPECT_TRUE(splash->isRunning());
    splash->retry();                  // a second press while the first attempt waits
    ASSERT_TRUE(waitForQueuedWork()); // whatever a second flow would have started has run
    EXPECT_EQ(biometric.requests, 1);

    f.navigator.popTop(); // the splash goes away while the authenticator is still open
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(splash);
    biometric.answerWith(true);
    // The answer is taken (and the flow it ends resumed) when the authenticator clears it.
    ASSERT_TRUE(waitUntil([&] { return !biometric.answered; }));
    EXPECT_TRUE(f.opened.isEmpty());
}

// fprintd shows nothing itself: the splash shows what the reader expects while the attempt
// waits, and a cancel is a failed login with the Part's way on.
TEST(SplashScreen, AWaitingFingerprintLoginShowsTheReaderAndCanBeCancelled) {
    struct Case {
        const char *name;
        bool pinSet;
        const char *wantScreen; // "": the splash stays with the failure text and retry
    };
    const Case cases[] = {{"PIN set: the PIN screen", true, "PinScreen"}, {"no PIN: retry", false, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartupFixture f;
        f.platform.preferences.seed(store_keys::biometricLoginEnabled, true);
        if (c.pinSet) f.setPin(QStringLiteral("123456"));
        f.platform.biometric.holdOpen = true;
        f.platform.biometric.prompts = {BiometricPrompt::swipeFinger, BiometricPrompt::noMatch};
        QPointer splash = f.show<SplashScreenState>(QStringLiteral("SplashScreen"));
        ASSERT_TRUE(waitUntil([&] { return f.platform.biometric.waiting(); }));
        EXPECT_TRUE(splash->biometricPending());
        EXPECT_EQ(splash->biometricPromptText(), f.services.tr("biometric_no_match"));
        EXPECT_NE(splash->biometricPromptText(), QStringLiteral("biometric_no_match"));

        splash->cancelBiometric();
        ASSERT_TRUE(
            waitUntil([&] { return !f.platform.biometric.waiting() && (!splash || !splash->isRunning()); }));
        EXPECT_EQ(f.platform.biometric.cancels, 1);
        if (*c.wantScreen) {
            ASSERT_EQ(f.opened.size(), 1);
            EXPECT_EQ(f.opened[0].screen, QString::fromUtf8(c.wantScreen));
            continue;
        }
        EXPECT_TRUE(f.opened.isEmpty());
        ASSERT_TRUE(splash);
        EXPECT_TRUE(splash->biometricFailed());
        EXPECT_FALSE(splash->biometricPending());
        EXPECT_EQ(splash->biometricPromptText(), QStringLiteral(""));
        splash->cancelBiometric(); // nothing runs any more
        EXPECT_EQ(f.platform.biometric.cancels, 1);
    }
}

TEST(SplashScreen, VersionLineIsVersionAndBuildOrNothing) {
    StartupFixture f;
    SplashScreenState *splash = f.show<SplashScreenState>(QStringLiteral("SplashScreen"));
    EXPECT_EQ(splash->versionText(), QStringLiteral("1.1.2 (build 17)"));
    EXPECT_EQ(splash->deviceText(), QStringLiteral(""));

    StartupFixture without;
    without.platform.packageInfo.answer = std::nullopt;
    EXPECT_EQ(without.show<SplashScreenState>(QStringLiteral("SplashScreen"))->versionText(),
              QStringLiteral(""));
}

TEST(SplashScreen, UnreadableListStopsStartupUntilTheOperatorChoosesAndKeepsTheTextAside) {
    StartupFixture f;
    const QString broken = QStringLiteral("[{\"id\": truncated");
    f.platform.secureStore.seed(store_keys::configurations, broken);
    QPointer splash = f.show<SplashScreenState>(QStringLiteral("SplashScreen"));
    FlowEnds ends(splash);
    ASSERT_TRUE(ends.reach(1));
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->loadProblem(), Problem::ConfigurationsUnreadable);
    EXPECT_FALSE(splash->isRunning());
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_EQ(f.platform.secureStore.value(store_keys::configurationsUnreadable), broken);

    splash->retry(); // still broken: same answer, nothing lost
    ASSERT_TRUE(ends.reach(2));
    EXPECT_EQ(splash->loadProblem(), Problem::ConfigurationsUnreadable);

    splash->continueWithEmptyList();
    ASSERT_TRUE(ends.reach(3));
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0].screen, QStringLiteral("HomeScreen"));
    EXPECT_TRUE(f.services.configurations().configurations().isEmpty());
    EXPECT_EQ(f.platform.secureStore.value(store_keys::configurationsUnreadable), broken);
}

TEST(SplashScreen, RetryAfterTheStoreAnswersAgainLoadsTheList) {
    StartupFixture f;
    f.platform.secureStore.setFailing(FakeSecureStore::Operation::read, store_keys::configurations);
    QPointer splash = f.show<SplashScreenState>(QStringLiteral("SplashScreen"));
    FlowEnds ends(splash);
    ASSERT_TRUE(ends.reach(1));
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->loadProblem(), Problem::ConfigurationsUnavailable);
    // A list that was never read cannot be kept aside, so an empty start would risk the stored
    // one: that way is not offered.
    splash->continueWithEmptyList();
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_FALSE(splash->isRunning());

    f.platform.secureStore.clearFailures();
    splash->retry();
    ASSERT_TRUE(ends.reach(2));
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0].screen, QStringLiteral("HomeScreen"));
    EXPECT_EQ(f.services.configurations().configurations().size(), 2);
}

TEST(SplashScreen, KeepingAsideThatFailsLeavesTheListLocked) {
    StartupFixture f;
    f.platform.secureStore.seed(store_keys::configurations, QStringLiteral("not a list"));
    f.platform.secureStore.setFailing(FakeSecureStore::Operation::write,
                                      store_keys::configurationsUnreadable);
    QPointer splash = f.show<SplashScreenState>(QStringLiteral("SplashScreen"));
    FlowEnds ends(splash);
    ASSERT_TRUE(ends.reach(1));
    splash->continueWithEmptyList();
    ASSERT_TRUE(ends.reach(2));
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->loadProblem(), Problem::KeepAsideFailed);
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_EQ(f.platform.secureStore.value(store_keys::configurations), QStringLiteral("not a list"));
}

TEST(SplashScreen, UnreadablePinNeverOpensTheHomeScreen) {
    StartupFixture f;
    f.setPin(QStringLiteral("123456"));
    f.platform.secureStore.setFailing(FakeSecureStore::Operation::read, store_keys::pin);
    QPointer splash = f.show<SplashScreenState>(QStringLiteral("SplashScreen"));
    FlowEnds ends(splash);
    ASSERT_TRUE(ends.reach(1));
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->loadProblem(), Problem::PinUnavailable);
    EXPECT_TRUE(f.opened.isEmpty());

    f.platform.secureStore.clearFailures();
    splash->retry();
    ASSERT_TRUE(ends.reach(2));
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0].screen, QStringLiteral("PinScreen"));
}

} // namespace
