#pragma once

#include "app/models/clock.h"
#include "app/models/durations.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <optional>

namespace nubrela {

class AlertHistory;
class PreferencesStore;

// The "keep alert history" setting, applied: alerts received longer ago than the chosen time are
// removed once at start and then once per interval. The removal runs on the history's own thread.
class AlertHistoryRetention : public QObject {
    Q_OBJECT
public:
    // The choices in the order shown, in days; 0 is forever.
    static constexpr int choices[] = {30, 90, 365, 0};
    static constexpr int defaultDays = 90;

    AlertHistoryRetention(AlertHistory &history, PreferencesStore &preferences, Durations durations,
                          Clock clock = systemClock(), QObject *parent = nullptr);

    static int keptDays(const PreferencesStore &preferences);
    static QString storedValue(int days);

    // Applies the setting now and then once per interval; calling it again changes nothing.
    void start();
    // One pass: the number of alerts removed, nullopt when the removal failed. Passes never overlap.
    QCoro::Task<std::optional<qint64>> applyNow();

Q_SIGNALS:
    void applied();

private:
    AlertHistory &m_history;
    PreferencesStore &m_preferences;
    Clock m_clock;
    QTimer m_timer;
    bool m_running = false;
    bool m_again = false;
};

} // namespace nubrela
