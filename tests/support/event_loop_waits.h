#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

#include <chrono>
#include <functional>

namespace nubrela::testing {

// Lets the event loop run (timers, replies, queued calls) for the given time.
inline void sleepFor(std::chrono::milliseconds time) {
    QCoro::waitFor(QCoro::sleepFor(time));
}

// Runs the event loop until the condition holds or the limit has passed; gives the condition's
// last answer.
inline bool waitUntil(const std::function<bool()> &done,
                      std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count()) sleepFor(std::chrono::milliseconds(5));
    return done();
}

// Lets work already started (fake stores answering, queued calls, deferred deletes) run on for a
// moment. Prefer waitUntil with the condition a test expects; this is for the checks that follow
// "nothing more happens", and for steps whose end nothing outside can observe.
inline void settle(std::chrono::milliseconds time = std::chrono::milliseconds(5)) {
    sleepFor(time);
}

} // namespace nubrela::testing
