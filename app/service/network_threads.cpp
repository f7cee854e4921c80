#include "app/service/network_threads.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>

namespace nubrela {

namespace {

// Enough for the handshakes of a cycle over hundreds of units without taking every core from the
// interface and the unit programs beside it.
int wantedThreads() {
    return std::clamp(QThread::idealThreadCount() / 4, 1, 4);
}

class Pool {
public:
    QObject *next() {
        QMutexLocker lock(&m_mutex);
        if (m_threads.empty()) start();
        const std::size_t index = m_turn++ % m_contexts.size();
        return m_contexts[index];
    }

    void stop() {
        QMutexLocker lock(&m_mutex);
        for (std::size_t i = 0; i < m_threads.size(); ++i) {
            // The context is deleted on its own thread, with whatever it still holds.
            QMetaObject::invokeMethod(m_contexts[i], [context = m_contexts[i]] { delete context; });
            m_threads[i]->quit();
        }
        for (QThread *thread : m_threads) {
            thread->wait();
            delete thread;
        }
        m_threads.clear();
        m_contexts.clear();
    }

private:
    void start() {
        for (int i = 0; i < wantedThreads(); ++i) {
            auto *thread = new QThread;
            thread->setObjectName(QStringLiteral("nubrela-network-%1").arg(i));
            auto *context = new QObject;
            context->moveToThread(thread);
            thread->start();
            m_threads.push_back(thread);
            m_contexts.push_back(context);
        }
        // The threads end before the application object: nothing of theirs outlives its event
        // dispatcher.
        qAddPostRoutine([] { pool().stop(); });
    }

public:
    static Pool &pool() {
        static Pool instance;
        return instance;
    }

private:
    QMutex m_mutex;
    std::vector<QThread *> m_threads;
    std::vector<QObject *> m_contexts;
    std::size_t m_turn = 0;
};

} // namespace

QObject *NetworkThreads::nextContext() {
    return Pool::pool().next();
}

int NetworkThreads::threadCount() {
    return wantedThreads();
}

} // namespace nubrela
