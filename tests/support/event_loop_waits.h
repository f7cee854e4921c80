#pragma once

#include "tests/support/current_wait.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <source_location>

namespace nubrela::testing {

// Lets the event loop run (timers, replies, queued calls) for the given time.
inline void sleepFor(std::chrono::milliseconds time) {
    QCoro::waitFor(QCoro::sleepFor(time));
}

// Runs the event loop until the condition holds or the limit has passed; gives the condition's
// last answer. The limit only stops a test that would otherwise hang: generous, so that a busy
// machine is no reason to fail, and below every test's own limit (nubrela_add_gtest), so that the
// assertion on its answer says what was waited for before the test is stopped.
inline bool waitUntil(const std::function<bool()> &done,
                      std::chrono::milliseconds limit = std::chrono::seconds(60),
                      std::source_location where = std::source_location::current()) {
    const CurrentWait::Mark waiting(where);
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count()) sleepFor(std::chrono::milliseconds(5));
    return done();
}

// Runs the event loop until the work queued before the call has run: the calls queued to the
// loop (queued connections, zero-time single shots) and then the timers due at once (zero-time
// waits, which fire in the order they were started). For the checks that follow "nothing more
// happens", where no state can say that the work is over.
inline bool waitForQueuedWork(std::source_location where = std::source_location::current()) {
    bool queuedCallsRun = false;
    bool dueTimersRun = false;
    QObject context;
    QTimer afterDueTimers;
    afterDueTimers.setSingleShot(true);
    afterDueTimers.setTimerType(Qt::PreciseTimer);
    QObject::connect(&afterDueTimers, &QTimer::timeout, &context, [&dueTimersRun] { dueTimersRun = true; });
    QMetaObject::invokeMethod(
        &context,
        [&] {
            queuedCallsRun = true;
            afterDueTimers.start(0);
        },
        Qt::QueuedConnection);
    return waitUntil([&] { return queuedCallsRun && dueTimersRun; }, std::chrono::seconds(60), where);
}

// Runs the event loop until a time limit of the product's that started before the call has fallen
// due, and what it set off has run: for the checks that such a limit changed nothing. Timers fall
// due in the order of their deadlines; the margin covers a coarse timer's slack.
inline bool waitPastLimit(std::chrono::milliseconds limit,
                          std::source_location where = std::source_location::current()) {
    bool due = false;
    QObject context;
    QTimer::singleShot(limit + limit / 10 + std::chrono::milliseconds(1), Qt::PreciseTimer, &context,
                       [&due] { due = true; });
    return waitUntil([&due] { return due; }, std::chrono::seconds(60), where) && waitForQueuedWork(where);
}

} // namespace nubrela::testing
