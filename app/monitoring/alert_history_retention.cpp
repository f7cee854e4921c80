/*
 * Removes alerts older than the stored setting allows, on a timer and on request. start() arms the
 * timer and runs a first pass; a pass reads the setting afresh, turns it into a cutoff time and
 * awaits the history's removal. Two flags fold the calls made during a running pass into one more
 * round of its loop.
 */
#include "app/monitoring/alert_history_retention.h"

#include "app/platform/alert_history.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"

#include <QPointer>

#include <algorithm>

namespace nubrela {

AlertHistoryRetention::AlertHistoryRetention(AlertHistory &history, PreferencesStore &preferences,
                                             Durations durations, Clock clock, QObject *parent)
    : QObject(parent)
    , m_history(history)
    , m_preferences(preferences)
    , m_clock(std::move(clock)) {
    m_timer.setInterval(durations.historyRetentionInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { applyNow(); });
}

int AlertHistoryRetention::keptDays(const PreferencesStore &preferences) {
    const QString stored = preferences.readText(store_keys::alertHistoryKeep).value_or(QString());
    if (stored == QLatin1String("forever")) return 0;
    bool number = false;
    const int days = stored.toInt(&number);
    // Only a listed choice counts: a stored "45" or "0" falls back to 90 days, so forever is
    // reached through the word alone.
    if (number && days > 0 && std::find(std::begin(choices), std::end(choices), days) != std::end(choices))
        return days;
    return defaultDays;
}

QString AlertHistoryRetention::storedValue(int days) {
    return days == 0 ? QStringLiteral("forever") : QString::number(days);
}

void AlertHistoryRetention::start() {
    if (m_timer.isActive()) return;
    m_timer.start();
    applyNow();
}

QCoro::Task<std::optional<qint64>> AlertHistoryRetention::applyNow() {
    // A change of the setting during a pass is applied right after it, never beside it.
    if (m_running) {
        m_again = true;
        co_return std::optional<qint64>(0);
    }
    QPointer self(this);
    m_running = true;
    std::optional<qint64> removed = 0;
    do {
        m_again = false;
        const int days = keptDays(m_preferences);
        if (days == 0) break;
        const qint64 cutoff = m_clock().addDays(-days).toMSecsSinceEpoch();
        removed = co_await m_history.removeReceivedBefore(cutoff);
        // The object may be destroyed during the await, so no member may be touched before this
        // check.
        if (!self) co_return removed;
    } while (m_again);
    m_running = false;
    Q_EMIT applied();
    co_return removed;
}

} // namespace nubrela
