/*
 * Stands in for a real player in tests: makes no sound and returns prepareSucceeds from prepare().
 */
#pragma once

#include "app/platform/alert_sound_player.h"

#include <QStringList>

#include <functional>

namespace nubrela {

// Records the player calls in order ("prepare", "stop", "play 1").
class FakeAlertSoundPlayer final : public AlertSoundPlayer {
public:
    bool prepare() override {
        calls.append(QStringLiteral("prepare"));
        return prepareSucceeds;
    }
    void stop() override { calls.append(QStringLiteral("stop")); }
    void play(double volume) override {
        // A volume of 0.5 gives "play 0.5".
        calls.append(QStringLiteral("play ") + QString::number(volume));
        // Runs after the entry is added, so the callback already finds this play in calls.
        if (onPlay) onPlay();
    }

    bool prepareSucceeds = true;
    QStringList calls;
    std::function<void()> onPlay;
};

} // namespace nubrela
