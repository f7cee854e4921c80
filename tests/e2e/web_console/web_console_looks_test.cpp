// The console as the operator sees it, in the real browser against a simulated unit: the bar above
// the loaded page, and the self-hiding bar with its pull handle. With NUBRELA_SCREENSHOT_DIR set
// (scripts/screenshots) the pictures are saved there as well.
#include "tests/e2e/web_console/console_harness.h"

#include "app/features/console/web_view_controls.h"
#include "app/platform/store_keys.h"

#include <unit_simulator.h>

#include <QImage>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace std::chrono_literals;
using testing::ConsoleHarness;
using testing::waitUntil;

// The port is read from the unit here, so each test starts the unit before it builds this record.
Configuration consoleOf(const sim::UnitSimulator &unit) {
    return Configuration({.name = QStringLiteral("Magazzino nord"),
                          .url = QStringLiteral("127.0.0.1"),
                          .port = unit.port(),
                          .username = QStringLiteral("admin"),
                          .password = QStringLiteral("admin"),
                          .useMobileUI = false});
}

// The window once the page has drawn, saved when pictures are asked for.
QImage picture(ConsoleHarness &console, const char *name) {
    // The grab takes the whole window, so the bar above the page is in the picture as well as the
    // page itself.
    auto *window = qobject_cast<QQuickWindow *>(console.webView()->window());
    const QImage image = window->grabWindow();
    const QString folder = qEnvironmentVariable("NUBRELA_SCREENSHOT_DIR");
    // An unset variable reads as an empty string, so an ordinary run writes no file and the caller
    // still gets the image to check.
    if (!folder.isEmpty()) image.save(folder + QLatin1Char('/') + QLatin1String(name));
    return image;
}

// The page's own text is drawn: its pixels are not all the background's.
bool pageDrawn(ConsoleHarness &console) {
    QQuickItem *view = console.webView();
    const QImage image = qobject_cast<QQuickWindow *>(view->window())->grabWindow();
    // The grab covers the whole window, so the view's rectangle is first moved into scene
    // coordinates; otherwise the bar's pixels could be taken for the page's.
    const QRect area = view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).toRect();
    // The centre pixel is the reference, and one sample that differs from it is enough. Sampling
    // starts 10 pixels inside the top and left edges and goes in steps of 7: with the view's top
    // at 36 the rows are 46, 53, 60 and so on. A page of one single colour gives false, which is
    // why the callers poll this function.
    const QRgb first = image.pixel(area.center());
    for (int y = area.top() + 10; y < area.bottom(); y += 7)
        for (int x = area.left() + 10; x < area.right(); x += 7)
            if (image.pixel(x, y) != first) return true;
    return false;
}

// The item's top edge measured from the top of the window's scene, whatever its parents are. A
// negative value lies above the window: -36 for a bar 36 high means it is just out of sight.
qreal sceneY(QQuickItem *item) {
    return item->mapToScene(QPointF(0, 0)).y();
}

TEST(WebConsoleLooks, TheBarStandsAboveTheLoadedPage) {
    sim::UnitSimulator unit;
    unit.start();
    ConsoleHarness console;
    auto state = console.open(consoleOf(unit));
    // The state turns null once the console page is closed, so every poll tests it before asking
    // for the progress.
    ASSERT_TRUE(waitUntil([&] { return state && state->loadProgress() >= 1.0 && console.webView(); }));
    ASSERT_TRUE(waitUntil([&] { return pageDrawn(console); }));
    // The stack view is busy while its push transition runs. Positions and pictures taken before
    // its end could show the page on its way in, and the exact numbers below would not hold.
    ASSERT_TRUE(waitUntil([&] { return !console.item("navigationStack")->property("busy").toBool(); }))
        << "the push transition's end";

    QQuickItem *bar = console.item("controlBar");
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(bar->height(), 36);
    EXPECT_EQ(sceneY(bar), 0);
    // The page begins where the bar ends, 0 + 36, so the fixed bar covers none of it.
    EXPECT_EQ(sceneY(console.item("browserArea")), 36);
    EXPECT_FALSE(console.item("loadProgressBar")->isVisible());
    EXPECT_FALSE(console.item("pullHandle")->isVisible());
    EXPECT_FALSE(picture(console, "web_console.png").isNull());
}

TEST(WebConsoleLooks, TheSelfHidingBarAndItsPullHandle) {
    sim::UnitSimulator unit;
    unit.start();
    ConsoleHarness console;
    // The preference is seeded before open(), so that the console page already finds it when it is
    // built.
    console.platform.preferences.seed(store_keys::autoHideWebControlsEnabled, true);
    auto state = console.open(consoleOf(unit));
    ASSERT_TRUE(waitUntil([&] { return state && state->loadProgress() >= 1.0 && console.webView(); }));
    ASSERT_TRUE(waitUntil([&] { return pageDrawn(console); }));
    ASSERT_TRUE(waitUntil([&] { return !console.item("navigationStack")->property("busy").toBool(); }))
        << "the push transition's end";

    QQuickItem *bar = console.item("slidingControlBar");
    QQuickItem *handle = console.item("pullHandle");
    QQuickItem *grip = console.item("pullGrip");
    ASSERT_TRUE(bar && handle && grip);
    // With the self-hiding bar the page starts at the window's top, where the fixed bar made it
    // start at 36.
    EXPECT_EQ(sceneY(console.item("browserArea")), 0);
    EXPECT_EQ(sceneY(bar), -36);
    EXPECT_EQ(sceneY(handle), 30);
    EXPECT_TRUE(handle->isVisible());
    EXPECT_EQ(QSizeF(grip->width(), grip->height()), QSizeF(44, 6));
    EXPECT_FALSE(picture(console, "web_console_auto_hide.png").isNull());

    // A tap on the handle slides the bar in, with the handle under it.
    auto *window = static_cast<QWindow *>(handle->window());
    QTest::mouseClick(window, Qt::LeftButton, {},
                      handle->mapToScene(QPointF(handle->width() / 2, 9)).toPoint());
    // The slide takes time, so the end positions are waited for. The handle has to come to rest at
    // 36, the bar's lower edge, and not merely start moving.
    ASSERT_TRUE(waitUntil([&] { return sceneY(bar) == 0 && sceneY(handle) == 36; }));
    EXPECT_FALSE(picture(console, "web_console_auto_hide_shown.png").isNull());
    // And it hides itself again.
    ASSERT_TRUE(waitUntil([&] { return sceneY(bar) == -36 && sceneY(handle) == 30; }));
}

// The result is in scene coordinates, which the simulated clicks need because they are sent to the
// window and not to an item.
QPoint centreOf(QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Searches all descendants, not only direct children, and returns the first with that object name,
// or null when there is none; callers must check the result.
QQuickItem *childNamed(QQuickItem *parent, const char *name) {
    for (QQuickItem *child : parent->findChildren<QQuickItem *>())
        if (child->objectName() == QLatin1String(name)) return child;
    return nullptr;
}

TEST(WebConsoleBar, APressAnywhereOnTheShownBarStartsItsDelayAgain) {
    using namespace std::chrono_literals;
    sim::UnitSimulator unit;
    unit.start();
    auto durations = testing::testDurations();
    // The delay has to leave room for the two thresholds in the loop. Each round waits until less
    // than 2000 ms of the 3000 remain, then presses and wants more than 2500 left. Time alone only
    // lowers the value, so only a restarted delay can pass, and up to 500 ms may go by between the
    // press and the reading.
    durations.autoHideDelay = 3s;
    ConsoleHarness console(durations);
    console.platform.preferences.seed(store_keys::autoHideWebControlsEnabled, true);
    auto state = console.open(consoleOf(unit));
    ASSERT_TRUE(waitUntil([&] { return state && state->loadProgress() >= 1.0 && console.webView(); }));
    ASSERT_TRUE(waitUntil([&] { return !console.item("navigationStack")->property("busy").toBool(); }));
    QQuickItem *bar = console.item("slidingControlBar");
    QQuickItem *handle = console.item("pullHandle");
    auto *window = static_cast<QWindow *>(handle->window());
    QTest::mouseClick(window, Qt::LeftButton, {},
                      handle->mapToScene(QPointF(handle->width() / 2, 9)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return sceneY(bar) == 0; }));

    WebViewControls &controls = *state->controls();
    // The title is in the list beside the buttons because a press has to count anywhere on the
    // bar, not just where it triggers an action.
    for (const char *part : {"backButton", "reloadButton", "homeButton", "barTitle"}) {
        SCOPED_TRACE(part);
        QQuickItem *target = childNamed(bar, part);
        ASSERT_TRUE(target);
        ASSERT_TRUE(waitUntil([&] { return controls.autoHideRemainingMs() < 2000; }));
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(target));
        EXPECT_GT(controls.autoHideRemainingMs(), 2500);
        EXPECT_TRUE(controls.controlsVisible());
    }
}

// Each case gets its own unit and console, because a request that closes the page ends the state,
// and because the logout count must start from zero.
TEST(WebConsoleBar, BackRequestsAreEscapeAltLeftAndTheMouseBackButtonButNeverBackspace) {
    enum class Request { escape, altLeft, mouseBack, backspace };
    struct Case {
        const char *name;
        Request request;
        bool closes;
    };
    // clang-format off
    const Case cases[] = {
        {"Escape",            Request::escape,    true},
        {"Alt+Left",          Request::altLeft,   true},
        {"mouse back button", Request::mouseBack, true},
        {"Backspace",         Request::backspace, false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::UnitSimulator unit;
        unit.start();
        ConsoleHarness console;
        auto state = console.open(consoleOf(unit));
        ASSERT_TRUE(waitUntil([&] { return state && state->loadProgress() >= 1.0 && console.webView(); }));
        ASSERT_TRUE(waitUntil([&] { return !console.item("navigationStack")->property("busy").toBool(); }));

        // The platform's standard keys differ between systems: only named keys are bound.
        auto *shortcut = console.item("webConsolePage")->findChild<QObject *>(QStringLiteral("backShortcut"));
        ASSERT_TRUE(shortcut);
        for (const QVariant &sequence : shortcut->property("sequences").toList()) {
            // A key named in text arrives as a string, while a standard key arrives as an enum
            // value, so the type alone tells them apart. The comparison below goes through
            // QKeySequence, so that another spelling of Backspace would be caught too.
            ASSERT_EQ(sequence.typeId(), QMetaType::QString) << "a platform-dependent standard key";
            EXPECT_NE(QKeySequence(sequence.toString()), QKeySequence(Qt::Key_Backspace));
        }

        auto *window = static_cast<QWindow *>(console.webView()->window());
        const QPoint inPage = centreOf(console.webView());
        // Shortcuts are matched only in the active window, so the keys are sent after the
        // activation has been confirmed.
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        switch (c.request) {
        case Request::escape: QTest::keyClick(window, Qt::Key_Escape); break;
        case Request::altLeft: QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier); break;
        // The button is pressed over the web page itself, so the request has to work although the
        // browser view lies under the pointer.
        case Request::mouseBack: QTest::mouseClick(window, Qt::BackButton, {}, inPage); break;
        case Request::backspace: QTest::keyClick(window, Qt::Key_Backspace); break;
        }
        if (c.closes) {
            // The state turning null is the sign that the page has closed. Exactly one logout must
            // have reached the unit by then, neither none nor a second one.
            EXPECT_TRUE(waitUntil([&] { return !state; }));
            EXPECT_EQ(unit.requests(sim::RequestKind::consoleLogout).size(), 1u);
        } else {
            // The key was handled when it was sent; a logout it started would reach the unit first.
            ASSERT_TRUE(pageCaughtUp(console, unit)) << "a request of the page after the key";
            EXPECT_TRUE(state);
            EXPECT_TRUE(unit.requests(sim::RequestKind::consoleLogout).empty());
        }
    }
}

} // namespace
} // namespace nubrela
