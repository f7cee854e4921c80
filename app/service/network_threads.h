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
// there, so the interface thread only hands an operation over and takes its result back. Each
// thread has its own event loop and carries many operations at once, since they mostly wait on
// the network; the pool starts with the first operation and grows with the operations under way,
// a thread for every kOperationsPerThread of them, up to one per core (and never fewer than two
// may run, so that a TLS handshake on one does not hold up the answers waiting on another). The
// threads stop when the application object goes.
class NetworkThreads {
public:
    // One operation's place on a thread, held while the operation runs: work queued to context()
    // runs there.
    class Lease {
    public:
        Lease();
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        QObject *context() const { return m_context; }

    private:
        QObject *m_context = nullptr;
        int m_thread = 0;
    };

    // How many threads run now.
    static int threadCount();
    // How many threads the pool may grow to on this machine.
    static int threadLimit();
    // How many operations are under way on all threads.
    static int operationsUnderWay();

    static constexpr int kOperationsPerThread = 16;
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
    const NetworkThreads::Lease lease;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        lease.context(),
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
