/*
 * Measures event loop stalls by comparing wall time and thread processor time between timer ticks.
 * start() must run on the watched thread, since the processor time is that of the calling thread.
 */
#include "watch/stall_probe.h"

#include "watch/thread_cpu_time.h"

#include <algorithm>

namespace nubrela {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

StallProbe::StallProbe(milliseconds tick, QObject *parent)
    : QObject(parent)
    , m_tick(tick) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StallProbe::onTick);
}

void StallProbe::start() {
    m_wall.start();
    m_lastWallNs = 0;
    m_lastCpu = threadCpuTime();
    m_timer.start(m_tick);
}

void StallProbe::onTick() {
    const qint64 wallNs = m_wall.nsecsElapsed();
    const std::chrono::nanoseconds cpu = threadCpuTime();
    // With a 5 ms tick, a 12 ms gap holding 3 ms of processor time gives late 7, busy 3.
    const milliseconds gap = duration_cast<milliseconds>(std::chrono::nanoseconds(wallNs - m_lastWallNs));
    m_longestLate = std::max(m_longestLate, gap - m_tick);
    m_longestBusy = std::max(m_longestBusy, duration_cast<milliseconds>(cpu - m_lastCpu));
    m_lastWallNs = wallNs;
    m_lastCpu = cpu;
}

} // namespace nubrela
