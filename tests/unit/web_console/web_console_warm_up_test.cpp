// The console's browser environment made while an open is likely or kept from the console that
// closed: the console opens on it instead of making a second one, nothing made ahead outlives a
// tap that did not open its console or the warm-up's lifetime, and none is used under another pin.
#include "app/features/console/web_console_screen_state.h"
#include "app/features/console/web_view_addresses.h"
#include "app/platform/browser/browser_warm_up.h"
#include "app/platform/testing/fake_browser_platform.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/testing/test_platform.h"
#include "tests/support/event_loop_waits.h"
#include "tests/unit/web_console/fake_speech_service.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using testing::FakeBrowserPlatform;
using testing::waitUntil;

const QString kConsole = QStringLiteral("WebConsoleScreen");

Configuration unit(const char *host) {
    return Configuration({.name = QString::fromLatin1(host),
                          .url = QString::fromLatin1(host),
                          .port = 8080,
                          .username = QStringLiteral("admin"),
                          .password = QStringLiteral("admin")});
}

using namespace std::chrono_literals;

struct WarmUpFixture {
    explicit WarmUpFixture(std::chrono::milliseconds lifetime = 60s)
        : warmUp(browser, lifetime) {
        navigator.setRoot(QStringLiteral("HomeScreen"), new QObject);
        factory.addPreparation(kConsole, webConsolePreparation(browser, warmUp));
    }

    // The console of that system, shown, with its environment settled.
    WebConsoleScreenState &open(const Configuration &config) {
        auto *state = new WebConsoleScreenState(
            factory.context(), config,
            WebConsoleScreenParts{browser, std::make_unique<testing::FakeSpeechService>(), &warmUp});
        navigator.push(kConsole, state);
        state->shown();
        EXPECT_TRUE(waitUntil([state] { return !state->isInitializing(); }));
        return *state;
    }

    QString folderOf(const Configuration &config) {
        return consoleUserDataFolder(platform.paths.folder.path(), config);
    }

    // As the operator's exit: the page goes, and its state with it.
    void close() {
        navigator.popTop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void pin(const Configuration &config, const char *key) {
        ASSERT_TRUE(QCoro::waitFor(services.configurations().certificatePins().pin(
            config, PresentedCertificate{QByteArray(key), QByteArray(key), QStringLiteral("unit")})));
    }

    testing::TestPlatform platform;
    Services services{platform.services()};
    // Before the navigator: the screens it still holds at the end give their environments back
    // to the browser as they go.
    FakeBrowserPlatform browser;
    BrowserWarmUp warmUp;
    testing::FakeNavigator navigator;
    testing::FakeDialogPresenter dialogs;
    ScreenFactory factory{services, navigator, dialogs};
};

TEST(WebConsoleWarmUp, TheConsoleOpensOnTheEnvironmentMadeAtTheTap) {
    WarmUpFixture f;
    const Configuration config = unit("unit-a.local");
    f.factory.prepare(kConsole, ScreenArgs{config});
    f.factory.prepare(kConsole, ScreenArgs{config}); // a second tap while the first check runs
    ASSERT_EQ(f.browser.folders, QStringList{f.folderOf(config)});
    QObject *warmProfile = f.browser.lastProfile;
    ASSERT_NE(warmProfile, nullptr);
    EXPECT_EQ(f.browser.lastView, nullptr) << "nothing is loaded before the check has passed";

    WebConsoleScreenState &console = f.open(config);
    ASSERT_TRUE(console.environmentReady());
    EXPECT_EQ(console.profile(), warmProfile);
    EXPECT_EQ(f.browser.folders.size(), 1) << "no second profile for the same folder";
    EXPECT_EQ(f.browser.liveEnvironments, 1);
    EXPECT_TRUE(f.warmUp.preparedFolder().isEmpty()) << "handed over, not held twice";

    // The next console of the same system finds the profile the closed one left, and starts again
    // from the login.
    f.close();
    EXPECT_EQ(f.warmUp.preparedFolder(), f.folderOf(config));
    EXPECT_EQ(f.browser.liveEnvironments, 1);
    WebConsoleScreenState &again = f.open(config);
    EXPECT_EQ(again.profile(), warmProfile);
    EXPECT_EQ(f.browser.folders.size(), 1);
    QObject view;
    ASSERT_NE(again.attachView(&view, nullptr), nullptr);
    ASSERT_EQ(f.browser.lastView->loads.size(), 1);
    EXPECT_EQ(f.browser.lastView->loads.first().url, buildLoginUri(config));
}

// The two ways the warm-up comes to hold a system's environment.
enum class Held { madeAhead, keptFromAClosedConsole };
const std::pair<const char *, Held> kHeldWays[] = {
    {"made ahead", Held::madeAhead}, {"kept from a closed console", Held::keptFromAClosedConsole}};

void holdEnvironment(WarmUpFixture &f, const Configuration &config, Held way) {
    if (way == Held::keptFromAClosedConsole) {
        f.open(config);
        f.close();
    } else {
        f.factory.prepare(kConsole, ScreenArgs{config});
    }
}

TEST(WebConsoleWarmUp, WhatIsHeldGoesOnceNoSignRenewsItForItsLifetime) {
    for (const auto &[name, way] : kHeldWays) {
        SCOPED_TRACE(name);
        WarmUpFixture f(50ms);
        holdEnvironment(f, unit("unit-a.local"), way);
        ASSERT_EQ(f.browser.liveEnvironments, 1);
        EXPECT_TRUE(waitUntil([&] { return f.browser.liveEnvironments == 0; }));
        EXPECT_TRUE(f.warmUp.preparedFolder().isEmpty());
    }
}

// The browser remembers the certificates it accepted: a profile used under one pin would let the
// console's login reach a key that the current pin no longer accepts.
TEST(WebConsoleWarmUp, NoProfileIsHandedOutUnderAnotherPinThanItWasMadeOrUsedUnder) {
    for (const auto &[name, way] : kHeldWays) {
        SCOPED_TRACE(name);
        WarmUpFixture f;
        const Configuration config = unit("unit-a.local");
        f.pin(config, "key-a");
        holdEnvironment(f, config, way);
        ASSERT_EQ(f.browser.liveEnvironments, 1);
        f.pin(config, "key-b");
        EXPECT_TRUE(f.open(config).environmentReady());
        EXPECT_EQ(f.browser.folders.size(), 2) << "a profile of its own for the new pin";
        EXPECT_EQ(f.browser.liveEnvironments, 1) << "the profile of the old pin is gone";
    }
}

TEST(WebConsoleWarmUp, NothingMadeAheadOutlivesATapThatOpensNoConsoleOfItsOwn) {
    struct Case {
        const char *name;
        bool runtimeInstalled;
        bool closedBefore;  // a console of the tapped system was open and closed before the tap
        bool abandoned;     // the check sent the operator elsewhere
        const char *opened; // the console opened afterwards, if any
        int wantMade;       // environments asked of the browser, all told
        int wantLive;       // still there at the end
    };
    // clang-format off
    const Case cases[] = {
        {"the check failed",                 true,  false, true,  nullptr,        1, 0},
        {"the check failed after a close",   true,  true,  true,  nullptr,        1, 0},
        {"another system's console opened",  true,  false, false, "unit-b.local", 2, 1},
        {"another one opened after a close", true,  true,  false, "unit-b.local", 2, 1},
        {"no runtime: nothing made ahead",   false, false, false, nullptr,        0, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WarmUpFixture f;
        f.browser.runtimeInstalled = c.runtimeInstalled;
        const Configuration tapped = unit("unit-a.local");
        if (c.closedBefore) holdEnvironment(f, tapped, Held::keptFromAClosedConsole);
        f.factory.prepare(kConsole, ScreenArgs{tapped});
        if (c.abandoned) f.factory.abandon(kConsole, ScreenArgs{tapped});
        if (c.opened) {
            WebConsoleScreenState &console = f.open(unit(c.opened));
            EXPECT_TRUE(console.environmentReady());
            EXPECT_EQ(f.browser.folders.back(), f.folderOf(unit(c.opened)));
        }
        EXPECT_EQ(f.browser.folders.size(), c.wantMade);
        EXPECT_EQ(f.browser.liveEnvironments, c.wantLive);
        EXPECT_TRUE(f.warmUp.preparedFolder().isEmpty());
    }
}

TEST(WebConsoleWarmUp, AnAbandonedTapOfAnotherSystemLeavesThisOnesEnvironment) {
    WarmUpFixture f;
    const Configuration first = unit("unit-a.local");
    const Configuration second = unit("unit-b.local");
    f.factory.prepare(kConsole, ScreenArgs{first});
    f.factory.prepare(kConsole, ScreenArgs{second}); // the operator tapped on
    EXPECT_EQ(f.browser.liveEnvironments, 1) << "one environment made ahead at a time";
    f.factory.abandon(kConsole, ScreenArgs{first}); // the first check fails late
    EXPECT_EQ(f.warmUp.preparedFolder(), f.folderOf(second));
    QObject *warmProfile = f.browser.lastProfile;
    EXPECT_EQ(f.open(second).profile(), warmProfile);
}

} // namespace
} // namespace nubrela
