#pragma once
// What the benchmarks measure of the thread that runs the screens: the CPU it spent, and the
// longest stretch in which its event loop could not serve a timer (a frame held back).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace nubrela::bench {

inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest stretch in which this thread's event loop served no timer: a 1 ms timer notes the
// gaps between its runs, the one still open at the stop included.
class StallWatch {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceLast.nsecsElapsed() / 1e6 - 1.0);
            m_sinceLast.restart();
        });
    }
    void start() {
        m_longest = 0;
        m_sinceLast.start();
        m_timer.start();
    }
    double stop() {
        m_longest = std::max(m_longest, m_sinceLast.nsecsElapsed() / 1e6 - 1.0);
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    double m_longest = 0;
};

} // namespace nubrela::bench
