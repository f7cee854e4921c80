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

} // namespace nubrela::testing
