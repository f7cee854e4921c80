// The console's browser environment made at the tap: the console opens on it instead of making a
// second one, and nothing made ahead outlives a tap that did not open its console.
#include "app/features/console/web_console_screen_state.h"
#include "app/features/console/web_view_addresses.h"
#include "app/platform/browser/browser_warm_up.h"
#include "app/platform/testing/fake_browser_platform.h"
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

struct WarmUpFixture {
    WarmUpFixture() {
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

    testing::TestPlatform platform;
    Services services{platform.services()};
    // Before the navigator: the screens it still holds at the end give their environments back
    // to the browser as they go.
    FakeBrowserPlatform browser;
    BrowserWarmUp warmUp{browser};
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

    WebConsoleScreenState &console = f.open(config);
    ASSERT_TRUE(console.environmentReady());
    EXPECT_EQ(console.profile(), warmProfile);
    EXPECT_EQ(f.browser.folders.size(), 1) << "no second profile for the same folder";
    EXPECT_EQ(f.browser.liveEnvironments, 1);
    EXPECT_TRUE(f.warmUp.preparedFolder().isEmpty()) << "handed over, not kept for a later console";

    // The next console of the same system, opened without a tap, makes its own afresh.
    f.navigator.popTop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WebConsoleScreenState &again = f.open(config);
    EXPECT_TRUE(again.environmentReady());
    EXPECT_EQ(f.browser.folders.size(), 2);
}

TEST(WebConsoleWarmUp, NothingMadeAheadOutlivesATapThatOpensNoConsoleOfItsOwn) {
    struct Case {
        const char *name;
        bool runtimeInstalled;
        bool abandoned;     // the check sent the operator elsewhere
        const char *opened; // the console opened afterwards, if any
        int wantMade;       // environments asked of the browser, all told
        int wantLive;       // still there at the end
    };
    // clang-format off
    const Case cases[] = {
        {"the check failed",                 true,  true,  nullptr,        1, 0},
        {"another system's console opened",  true,  false, "unit-b.local", 2, 1},
        {"no runtime: nothing made ahead",   false, false, nullptr,        0, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WarmUpFixture f;
        f.browser.runtimeInstalled = c.runtimeInstalled;
        const Configuration tapped = unit("unit-a.local");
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
