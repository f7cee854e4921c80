#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace nubrela {

// How long the event loop of the thread it lives on was kept from its timers: a short timer's
// ticks, each measured against the one before. "late" is how much later than due a tick came;
// "busy" is the processor time the thread spent in that gap, which is the loop's own work and not
// the time a loaded machine gave to other programs.
class StallProbe : public QObject {
    Q_OBJECT
public:
    explicit StallProbe(std::chrono::milliseconds tick = std::chrono::milliseconds(5),
                        QObject *parent = nullptr);

    void start();
    std::chrono::milliseconds longestLate() const { return m_longestLate; }
    std::chrono::milliseconds longestBusy() const { return m_longestBusy; }

private:
    void onTick();

    std::chrono::milliseconds m_tick;
    QTimer m_timer;
    QElapsedTimer m_wall;
    qint64 m_lastWallNs = 0;
    std::chrono::nanoseconds m_lastCpu{0};
    std::chrono::milliseconds m_longestLate{0};
    std::chrono::milliseconds m_longestBusy{0};
};

} // namespace nubrela
