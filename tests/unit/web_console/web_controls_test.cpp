/*
 * Runs WebViewControls through scripted gestures and checks what the user would see of the bar,
 * the drag state, the pull offset and the pending auto-hide timer. The table test gives each row a
 * fresh object, sets auto-hide, replays the row's steps through play() and compares the end state
 * only. Its delay is long, so a timer armed by a step is still pending when it is checked. The
 * second test uses a short delay instead and waits for the hiding itself.
 */
#include "app/features/console/web_view_controls.h"
#include "tests/support/event_loop_waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace std::chrono_literals;

// One gesture per step: "tap", "start", "move <dy>", "end", "bar".
void play(WebViewControls &controls, const QStringList &steps) {
    // A "move" step must carry its number, because parts[1] is read unchecked. An unknown step
    // fails the test without stopping it, so the steps after it still run.
    for (const QString &step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        if (parts[0] == QLatin1String("tap"))
            controls.handleTapped();
        else if (parts[0] == QLatin1String("start"))
            controls.handleDragStarted();
        else if (parts[0] == QLatin1String("move"))
            controls.handleDragMoved(parts[1].toDouble());
        else if (parts[0] == QLatin1String("end"))
            controls.handleDragEnded();
        else if (parts[0] == QLatin1String("bar"))
            controls.barPressed();
        else
            ADD_FAILURE() << "unknown step " << step.toStdString();
    }
}

TEST(PullHandle, GesturesShowAndHideTheBar) {
    struct Case {
        const char *name;
        bool autoHide;
        QStringList steps;
        // The travel needed to switch is counted anew after each switch: 30 down shows, 25 back up
        // to 5 hides, and 25 down to 30 shows again within the same drag.
        bool visible;
        bool dragging;
        // The running sum of the moves, held between 0 and 70 (50 + 50 gives 70), and 0 again once
        // the drag ends.
        double offset;
        // True in exactly the rows where auto-hide is on and the bar ends up shown.
        bool timerRunning;
    };
    // clang-format off
    const Case cases[] = {
        {"opens hidden with auto-hide", true, {}, false, false, 0, false},
        {"opens shown without auto-hide", false, {}, true, false, 0, false},
        {"tap shows and arms the timer", true, {QStringLiteral("tap")}, true, false, 0, true},
        {"second tap hides and disarms", true, {QStringLiteral("tap"), QStringLiteral("tap")}, false, false, 0, false},
        {"drag of 24 is not enough", true, {QStringLiteral("start"), QStringLiteral("move 24")}, false, true, 24, false},
        {"drag of 25 shows and arms the timer", true, {QStringLiteral("start"), QStringLiteral("move 25")}, true, true, 25, true},
        {"end of a showing drag arms the timer", true, {QStringLiteral("start"), QStringLiteral("move 25"), QStringLiteral("end")}, true, false, 0, true},
        {"offset stops at the travel", true, {QStringLiteral("start"), QStringLiteral("move 50"), QStringLiteral("move 50")}, true, true, 70, true},
        {"offset never goes above the top", true, {QStringLiteral("start"), QStringLiteral("move -40")}, false, true, 0, false},
        {"up again by more than 24 hides", true, {QStringLiteral("start"), QStringLiteral("move 30"), QStringLiteral("move -25")}, false, true, 5, false},
        {"one drag shows twice", true, {QStringLiteral("start"), QStringLiteral("move 30"), QStringLiteral("move -25"), QStringLiteral("move 25")}, true, true, 30, true},
        {"upward drag on a hidden bar does nothing", true, {QStringLiteral("start"), QStringLiteral("move -30"), QStringLiteral("end")}, false, false, 0, false},
        {"small steps add up", true, {QStringLiteral("start"), QStringLiteral("move 10"), QStringLiteral("move 10"), QStringLiteral("move 10")}, true, true, 30, true},
        {"bar press while shown arms the timer", true, {QStringLiteral("tap"), QStringLiteral("bar")}, true, false, 0, true},
        {"bar press while hidden does nothing", true, {QStringLiteral("bar")}, false, false, 0, false},
        {"without auto-hide nothing moves", false, {QStringLiteral("tap"), QStringLiteral("start"), QStringLiteral("move 40"), QStringLiteral("end"), QStringLiteral("bar")}, true, false, 0, false},
    };
    // clang-format on
    for (const auto &c : cases) {
        // Puts the row's name into the failure messages of the checks below, which would otherwise
        // look alike for all rows.
        SCOPED_TRACE(c.name);
        WebViewControls controls(10s);
        controls.applyAutoHideSetting(c.autoHide);
        play(controls, c.steps);
        EXPECT_EQ(controls.controlsVisible(), c.visible);
        EXPECT_EQ(controls.isDraggingHandle(), c.dragging);
        EXPECT_DOUBLE_EQ(controls.handlePullOffset(), c.offset);
        EXPECT_EQ(controls.autoHidePending(), c.timerRunning);
    }
}

using testing::waitUntil;

TEST(PullHandle, TheBarHidesAfterTheDelayAndAPressPostponesIt) {
    WebViewControls controls(120ms);
    controls.applyAutoHideSetting(true);
    play(controls, {QStringLiteral("start"), QStringLiteral("move 25"), QStringLiteral("end")});
    QElapsedTimer clock;
    // Started after the drag has armed the timer, so a reading of 80 means at least 80 ms of the
    // delay are gone.
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return clock.elapsed() >= 80; }, 1s));
    controls.barPressed(); // at two thirds of the delay: hiding moves to a full delay after this
    // Read after the press, so the measured wait can only come out shorter than the real one; 120
    // ms less 5 % is 114, which still clears the bound of 110.
    const qint64 pressedAt = clock.elapsed();
    // 160 lies past the first deadline of 120 but before the postponed one near 200, so a bar
    // still shown here proves that the press restarted the delay.
    ASSERT_TRUE(waitUntil([&] { return clock.elapsed() >= 160; }, 1s));
    EXPECT_TRUE(controls.controlsVisible());
    EXPECT_TRUE(waitUntil([&] { return !controls.controlsVisible(); }, 2s));
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(clock.elapsed() - pressedAt, 110);
}

} // namespace
} // namespace nubrela
