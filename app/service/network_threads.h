#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>

namespace nubrela {

// The threads that talk to units: connects, TLS handshakes, reads and the reading of answers run
// there, so the interface thread only hands an operation over and takes its result back. A few
// threads, each with its own event loop, share the work in turn; they start with the first
// operation and stop when the application object goes.
class NetworkThreads {
public:
    // An object living on one of the threads, the next in turn: work queued to it runs there.
    static QObject *nextContext();
    static int threadCount();
};

namespace detail {

template <class Result>
QCoro::Task<> fulfil(std::shared_ptr<QPromise<Result>> promise,
                     std::function<QCoro::Task<Result>()> operation) {
    promise->addResult(co_await operation());
    promise->finish();
}

} // namespace detail

// Runs the operation's coroutine on a network thread and waits for its result on the calling
// thread. The operation must own everything it uses (it is copied to the other thread) and must
// always end with a result: its own time limit is the only one.
template <class Result> QCoro::Task<Result> onNetworkThread(std::function<QCoro::Task<Result>()> operation) {
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        NetworkThreads::nextContext(),
        [promise, operation = std::move(operation)]() mutable {
            detail::fulfil<Result>(std::move(promise), std::move(operation));
        },
        Qt::QueuedConnection);
    // Waited for as a future without a result, then taken, not copied: an alert list of the
    // largest answer would otherwise be held twice.
    co_await QFuture<void>(future);
    co_return future.takeResult();
}

} // namespace nubrela
