#pragma once

#include "app/models/signal_wait.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <optional>
#include <type_traits>

namespace nubrela {

// Runs the classification of an answer on a worker thread and waits for it until the operation's
// deadline: reading a large answer never holds up the event loop, and the time limit covers the
// reading as well as the exchange. nullopt when the deadline came first; the worker then finishes
// on its own and its result is dropped. classify must own everything it reads; the worker runs a
// copy of it, taken before the first wait.
template <class Classify>
QCoro::Task<std::optional<std::invoke_result_t<Classify>>> classifyOffThread(QDeadlineTimer deadline,
                                                                             const Classify &classify) {
    using Result = std::invoke_result_t<Classify>;
    QFutureWatcher<Result> watcher;
    watcher.setFuture(QtConcurrent::run(classify));
    const auto left = std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
    const auto finished = co_await waitForSignal(&watcher, &QFutureWatcherBase::finished, left);
    if (!finished) co_return std::nullopt;
    // Taken, not copied: an alert list of the largest answer would otherwise be held twice.
    co_return watcher.future().takeResult();
}

} // namespace nubrela
