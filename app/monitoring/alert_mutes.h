#pragma once

#include "app/models/clock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace nubrela {

class PreferencesStore;

// Which systems the operator has muted, and until when. A muted system's alerts are still
// fetched, tracked, kept unread and counted in the badge; only its desktop notification and the
// beep are held back, and nothing is replayed when the mute ends.
//
// Each mute is a preference of its system, so it survives a restart, and goes with the system's
// other stored data. One instance per process, living longer than every operation started on it.
class AlertMutes : public QObject {
    Q_OBJECT
public:
    struct Mute {
        QDateTime until; // invalid: until the operator unmutes
    };

    // The choices the card offers.
    static constexpr std::chrono::hours shortMute{1};
    static constexpr std::chrono::hours longMute{8};

    explicit AlertMutes(PreferencesStore &preferences, Clock clock = systemClock(),
                        QObject *parent = nullptr);

    // nullopt when the system is not muted: never muted, the mute has ended, or the stored value
    // cannot be read.
    std::optional<Mute> muteOf(const QString &configId) const;
    bool isMuted(const QString &configId) const { return muteOf(configId).has_value(); }

    // Each replaces the system's mute, if any; false when the store could not keep the change.
    QCoro::Task<bool> muteFor(QString configId, std::chrono::minutes duration);
    QCoro::Task<bool> muteUntilUnmuted(QString configId);
    QCoro::Task<bool> unmute(QString configId);

    QDateTime now() const { return m_clock(); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    // A mute was set or lifted by the operator (an ending mute does not signal).
    void changed();

private:
    QCoro::Task<bool> store(QString configId, QString value);

    PreferencesStore &m_preferences;
    Clock m_clock;
};

} // namespace nubrela
