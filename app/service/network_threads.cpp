/*
 * Hands each operation an object living on the least busy network thread and counts the operation
 * there until its lease ends. The lease's constructor takes a place and its destructor gives it
 * back by thread index. Three parallel vectors under one mutex hold the pool's state, so each
 * index must mean the same thread in all of them until the pool stops.
 */
#include "app/service/network_threads.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <tuple>
#include <vector>

namespace nubrela {

namespace {

int threadLimitHere() {
    return std::max(2, QThread::idealThreadCount());
}

class Pool {
public:
    // The thread with the fewest operations under way; a new one when even that one has its share.
    std::pair<QObject *, int> take() {
        const QMutexLocker lock(&m_mutex);
        // Registered when the pool is empty, so a pool started again after a stop is also stopped.
        if (m_threads.empty()) qAddPostRoutine([] { pool().stop(); });
        const auto least = std::min_element(m_underWay.begin(), m_underWay.end());
        int index = int(least - m_underWay.begin());
        // The empty test must come first, as there is then no least to read. With counts 16, 9, 16
        // the second thread is taken; with 16, 16 and a limit of 4 a third starts; at the limit
        // counts go past 16.
        if (m_threads.empty() ||
            (*least >= NetworkThreads::kOperationsPerThread && int(m_threads.size()) < threadLimitHere()))
            index = startThread();
        ++m_underWay[std::size_t(index)];
        return {m_contexts[std::size_t(index)], index};
    }

    void release(int index) {
        const QMutexLocker lock(&m_mutex);
        // A lease may outlive stop(), which empties the counts; its index is then out of range and
        // ignored.
        if (std::size_t(index) < m_underWay.size()) --m_underWay[std::size_t(index)];
    }

    int threadCount() {
        const QMutexLocker lock(&m_mutex);
        return int(m_threads.size());
    }

    int underWay() {
        const QMutexLocker lock(&m_mutex);
        int total = 0;
        for (const int count : m_underWay) total += count;
        return total;
    }

    void stop() {
        const QMutexLocker lock(&m_mutex);
        for (std::size_t i = 0; i < m_threads.size(); ++i) {
            // The context is deleted on its own thread, with whatever it still holds.
            QMetaObject::invokeMethod(m_contexts[i], [context = m_contexts[i]] { delete context; });
            m_threads[i]->quit();
        }
        // Waiting starts only after every thread was told to quit, so they wind down side by side.
        for (QThread *thread : m_threads) {
            thread->wait();
            delete thread;
        }
        m_threads.clear();
        m_contexts.clear();
        m_underWay.clear();
    }

    static Pool &pool() {
        static Pool instance;
        return instance;
    }

private:
    // Call with m_mutex held.
    int startThread() {
        const int index = int(m_threads.size());
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("nubrela-network-%1").arg(index));
        auto *context = new QObject;
        context->moveToThread(thread);
        thread->start();
        m_threads.push_back(thread);
        m_contexts.push_back(context);
        m_underWay.push_back(0);
        return index;
    }

    QMutex m_mutex;
    std::vector<QThread *> m_threads;
    std::vector<QObject *> m_contexts;
    std::vector<int> m_underWay; // by thread
};

} // namespace

NetworkThreads::Lease::Lease() {
    std::tie(m_context, m_thread) = Pool::pool().take();
}

NetworkThreads::Lease::~Lease() {
    Pool::pool().release(m_thread);
}

int NetworkThreads::threadCount() {
    return Pool::pool().threadCount();
}

int NetworkThreads::threadLimit() {
    return threadLimitHere();
}

int NetworkThreads::operationsUnderWay() {
    return Pool::pool().underWay();
}

} // namespace nubrela
