// What GCC 12 does with temporaries in a co_await expression, built with the project's flags. The
// shapes the code uses (a QString or other class with constructors of its own, passed by value or
// bound to a reference; an empty std::function from {}) are kept here running, so a compiler or a
// flag that breaks them fails under the sanitizers. The shapes GCC 12 miscompiles (an aggregate
// or a capturing lambda built in the expression, a co_await of a conditional) are below under
// NUBRELA_SHOW_GCC12_COAWAIT_FAULTS: with g++ 12.2 the first two free their temporary twice
// (AddressSanitizer: double free) and the awaiting flow of the third never resumes; clang passes
// all of them. An initializer list in the expression does not compile ("array used as
// initializer"). CONTRIBUTING.md, "Workarounds for upstream faults", says the rule.
#include <QCoro/QCoroTask>
#include <QString>
#include <gtest/gtest.h>

#include <coroutine>
#include <functional>
#include <string>
#include <utility>

namespace {

// Counts its lives; its text owns heap memory, so a second destruction is a double free.
struct Tracked {
    static inline int made = 0;
    static inline int destroyed = 0;
    std::string text;
    explicit Tracked(const char *from)
        : text(std::string(from) + std::string(40, '.')) {
        ++made;
    }
    Tracked(const Tracked &other)
        : text(other.text) {
        ++made;
    }
    Tracked(Tracked &&other) noexcept
        : text(std::move(other.text)) {
        ++made;
    }
    Tracked &operator=(const Tracked &) = delete;
    Tracked &operator=(Tracked &&) = delete;
    ~Tracked() { ++destroyed; }
};

// A suspension the test ends by hand, as the event loop ends a real one. QCoro copies an awaiter
// named in co_await, so the waiting coroutine is kept where the gate points.
struct Gate {
    std::coroutine_handle<> *waiting;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { *waiting = handle; }
    void await_resume() const noexcept {}
};

class CoroutineTemporariesTest : public ::testing::Test {
protected:
    void SetUp() override { Tracked::made = Tracked::destroyed = 0; }

    // Runs a flow to its first suspension, ends it, and says what the awaited call read.
    template <typename Flow> QString runThroughGate(Flow flow) {
        QString seen;
        QCoro::Task<> running = flow(seen);
        EXPECT_TRUE(waiting) << "the flow never reached its wait";
        if (waiting) std::exchange(waiting, {}).resume();
        EXPECT_TRUE(running.isReady());
        return seen;
    }

    QCoro::Task<> keepsText(QString text, QString &seen) {
        co_await gate();
        seen = text;
    }
    QCoro::Task<> keepsTracked(Tracked tracked, QString &seen) {
        co_await gate();
        seen = QString::fromStdString(tracked.text);
    }
    QCoro::Task<> readsTracked(const Tracked &tracked, QString &seen) {
        co_await gate();
        seen = QString::fromStdString(tracked.text);
    }
    QCoro::Task<> keepsTextAndHandler(QString text, std::function<void(int)> handler, QString &seen) {
        co_await gate();
        if (handler) handler(1);
        seen = text;
    }

    QCoro::Task<bool> answersTrue(Tracked tracked, QString &seen) {
        co_await gate();
        seen = QString::fromStdString(tracked.text);
        co_return true;
    }
    Gate gate() { return Gate{&waiting}; }

    std::coroutine_handle<> waiting;
};

TEST_F(CoroutineTemporariesTest, ATemporaryWithItsOwnConstructorsLivesThroughTheWait) {
    // co_await dialogs.message(tr("...")): a QString temporary moved into the awaited call.
    EXPECT_EQ(runThroughGate([this](QString &seen) -> QCoro::Task<> {
                  co_await keepsText(QStringLiteral("reason ") + QString::number(7), seen);
              }),
              QStringLiteral("reason 7"));
    // The same with a counted class: made and destroyed once each.
    EXPECT_EQ(runThroughGate([this](QString &seen) -> QCoro::Task<> {
                  co_await keepsTracked(Tracked("by value"), seen);
              }),
              QStringLiteral("by value") + QString(40, u'.'));
    EXPECT_EQ(runThroughGate(
                  [this](QString &seen) -> QCoro::Task<> { co_await readsTracked(Tracked("bound"), seen); }),
              QStringLiteral("bound") + QString(40, u'.'));
    EXPECT_EQ(Tracked::made, Tracked::destroyed);
}

TEST_F(CoroutineTemporariesTest, AnEmptyHandlerFromBracesBesideATextLivesThroughTheWait) {
    // authenticate(tr("..."), {}): {} calls std::function's own constructor, not an aggregate's.
    EXPECT_EQ(runThroughGate([this](QString &seen) -> QCoro::Task<> {
                  co_await keepsTextAndHandler(QStringLiteral("fingerprint"), {}, seen);
              }),
              QStringLiteral("fingerprint"));
}

TEST_F(CoroutineTemporariesTest, AggregatesAndLambdasNamedBeforeTheWaitLiveThroughIt) {
    // The rule's shape: what an aggregate or a capturing lambda would build is a named value.
    EXPECT_EQ(runThroughGate([this](QString &seen) -> QCoro::Task<> {
                  const Tracked captured("captured");
                  int calls = 0;
                  const std::function<void(int)> handler = [captured, &calls](int) {
                      calls += int(captured.text.size());
                  };
                  co_await keepsTextAndHandler(QStringLiteral("named"), handler, seen);
                  EXPECT_EQ(calls, int(captured.text.size())) << "the handler ran with its capture intact";
              }),
              QStringLiteral("named"));
    EXPECT_EQ(Tracked::made, Tracked::destroyed);
}

TEST_F(CoroutineTemporariesTest, ACoAwaitInOneBranchOfAConditionalResumesItsFlow) {
    // cancelled ? false : co_await verify(...): the conditional holds the co_await, not the tasks.
    EXPECT_EQ(runThroughGate([this](QString &seen) -> QCoro::Task<> {
                  const Tracked named("branch");
                  const bool skip = !seen.isEmpty();
                  const bool answered = skip ? false : co_await answersTrue(named, seen);
                  EXPECT_TRUE(answered);
              }),
              QStringLiteral("branch") + QString(40, u'.'));
    EXPECT_EQ(Tracked::made, Tracked::destroyed);
}

#ifdef NUBRELA_SHOW_GCC12_COAWAIT_FAULTS
struct Pair {
    Tracked first;
    Tracked second;
};

TEST_F(CoroutineTemporariesTest, Gcc12FreesABraceInitialisedAggregateTwice) {
    const auto flow = [this](QString &seen) -> QCoro::Task<> {
        co_await [](Pair pair, Gate gate, QString &out) -> QCoro::Task<> {
            co_await gate;
            out = QString::fromStdString(pair.first.text);
        }({Tracked("a"), Tracked("b")}, gate(), seen);
    };
    runThroughGate(flow);
    EXPECT_EQ(Tracked::made, Tracked::destroyed);
}

TEST_F(CoroutineTemporariesTest, Gcc12FreesACapturingLambdaTurnedHandlerTwice) {
    const auto flow = [this](QString &seen) -> QCoro::Task<> {
        const Tracked captured("captured");
        co_await keepsTextAndHandler(
            QStringLiteral("lambda"), [captured](int) {}, seen);
    };
    runThroughGate(flow);
    EXPECT_EQ(Tracked::made, Tracked::destroyed);
}

TEST_F(CoroutineTemporariesTest, Gcc12LosesAFlowAwaitingAConditional) {
    const auto flow = [this](QString &seen) -> QCoro::Task<> {
        const Tracked named("named");
        const bool byValue = seen.isEmpty();
        co_await (byValue ? keepsTracked(named, seen) : readsTracked(named, seen));
    };
    runThroughGate(flow);
}
#endif

} // namespace
