/*
 * Runs a slow reading through classifyOffThread while a 10 ms ticker counts on the event loop. The
 * result must be there if the reading beats the deadline and empty if it does not, and the ticks
 * show that the loop was not blocked.
 */
#include "app/service/off_thread_classification.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using std::chrono::milliseconds;

// The reading of an answer runs beside the event loop and counts against the operation's limit.
TEST(OffThreadClassification, TheEventLoopRunsAndTheDeadlineCoversTheReading) {
    struct Case {
        const char *name;
        milliseconds reading;
        milliseconds deadline;
        bool inTime;
    };
    const Case cases[] = {
        {"read before the deadline", milliseconds(150), milliseconds(5'000), true},
        {"the deadline comes first", milliseconds(1'000), milliseconds(150), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        const auto reading = [time = c.reading] {
            // Blocks whichever thread runs it; on the event loop's thread the ticker would stand
            // still.
            QThread::msleep(time.count());
            return 7;
        };
        QElapsedTimer clock;
        clock.start();
        const auto result = QCoro::waitFor(classifyOffThread(QDeadlineTimer(c.deadline), reading));
        EXPECT_EQ(result.has_value(), c.inTime);
        if (result) {
            EXPECT_EQ(*result, 7);
        }
        // The two times must not add up: in the second case the wait has to end before 1000 + 150
        // = 1150 ms.
        EXPECT_LT(clock.elapsed(), c.reading.count() + c.deadline.count());
        EXPECT_GE(ticks, 5) << "the event loop stood still while the answer was read";
    }
}

} // namespace
} // namespace nubrela
