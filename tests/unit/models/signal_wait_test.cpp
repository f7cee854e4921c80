#include "app/models/signal_wait.h"
#include "tests/support/event_loop_waits.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace nubrela {
namespace {

using namespace std::chrono_literals;
using testing::waitForQueuedWork;
using testing::waitUntil;

class Emitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void sent(int value);
    void pinged();
};

// Waits in a loop as the program's waits do: one wait per turn, each ended by one delivery.
QCoro::Task<QList<int>> collect(Emitter &emitter, int count) {
    QList<int> values;
    while (values.size() < count) {
        const auto value = co_await waitForSignal(&emitter, &Emitter::sent);
        if (value) values.append(*value);
    }
    co_return values;
}

TEST(SignalWait, EmissionsPostedTogetherReachOnlyTheWaitThatWasOpen) {
    Emitter emitter;
    QCoro::Task<QList<int>> values = collect(emitter, 2);
    // Both deliveries are queued before the first wait ends; the second must not reach it after.
    Q_EMIT emitter.sent(1);
    Q_EMIT emitter.sent(2);
    ASSERT_TRUE(waitForQueuedWork());
    ASSERT_FALSE(values.isReady()) << "the second emission belonged to the first wait";
    Q_EMIT emitter.sent(3);
    ASSERT_TRUE(waitUntil([&] { return values.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(std::move(values)), (QList<int>{1, 3}));
}

TEST(SignalWait, TheLimitEndsTheWaitAndASignalAlreadyPostedIsDropped) {
    Emitter emitter;
    std::optional<std::optional<std::tuple<>>> outcome;
    // The signal is posted by a timer that fires in the same pass as the wait's limit.
    QTimer sender;
    sender.setSingleShot(true);
    QObject::connect(&sender, &QTimer::timeout, &emitter, [&emitter] { Q_EMIT emitter.pinged(); });
    sender.start(0);
    auto wait = [&]() -> QCoro::Task<> { outcome = co_await waitForSignal(&emitter, &Emitter::pinged, 0ms); };
    QCoro::Task<> waiting = wait();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(waitForQueuedWork());
    // Whichever came first ended the wait; the other, delivered after, touched nothing of it (the
    // sanitizer build sees a stale delivery).
    QCoro::waitFor(std::move(waiting));

    // A new wait with a limit still gets a signal sent in time.
    const auto value = QCoro::waitFor([&]() -> QCoro::Task<std::optional<int>> {
        QTimer::singleShot(0, &emitter, [&emitter] { Q_EMIT emitter.sent(7); });
        co_return co_await waitForSignal(&emitter, &Emitter::sent, 1h);
    }());
    EXPECT_EQ(value, 7);
}

TEST(SignalWait, NoSenderGivesNothing) {
    Emitter *none = nullptr;
    const auto value = QCoro::waitFor([none]() -> QCoro::Task<std::optional<int>> {
        co_return co_await waitForSignal(none, &Emitter::sent, 1h);
    }());
    EXPECT_FALSE(value.has_value());
}

} // namespace
} // namespace nubrela

#include "signal_wait_test.moc"
