#pragma once

#include "app/platform/alert_sound_player.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace nubrela {

// The home screen's alert player: created and released with the screen. Every failure is silent.
class AlertBeep {
public:
    // A null player (no audio in this build) makes every beep a no-op.
    explicit AlertBeep(std::unique_ptr<AlertSoundPlayer> player);
    ~AlertBeep();
    AlertBeep(const AlertBeep &) = delete;
    AlertBeep &operator=(const AlertBeep &) = delete;

    QCoro::Task<> initAlertBeepPlayer();
    // Cuts a beep still sounding and starts the sound from its beginning, at volume 1.0.
    QCoro::Task<> playAlertBeep();

    bool alertBeepReady() const { return m_alertBeepReady; }

private:
    std::unique_ptr<AlertSoundPlayer> m_alertPlayer;
    bool m_alertBeepReady = false;
};

} // namespace nubrela
