/*
 * Prepares the alert player on first use and plays through it once it is ready.
 */
#include "app/monitoring/alert_beep.h"

#include "app/platform/alert_sound_player.h"

namespace nubrela {

AlertBeep::AlertBeep(std::unique_ptr<AlertSoundPlayer> player)
    : m_alertPlayer(std::move(player)) {}

AlertBeep::~AlertBeep() = default;

QCoro::Task<> AlertBeep::initAlertBeepPlayer() {
    if (m_alertBeepReady || !m_alertPlayer) co_return;
    // A preparation that fails leaves the flag false, so the next beep tries again.
    m_alertBeepReady = m_alertPlayer->prepare();
}

QCoro::Task<> AlertBeep::playAlertBeep() {
    if (!m_alertBeepReady) co_await initAlertBeepPlayer();
    if (!m_alertBeepReady) co_return;
    m_alertPlayer->stop();
    m_alertPlayer->play(1.0);
}

} // namespace nubrela
