/*
 * Keeps a sound's URL and, from the first prepare() on, the effect that plays it.
 */
#pragma once

#include "app/platform/alert_sound_player.h"

#include <QUrl>

#include <memory>

class QSoundEffect;

namespace nubrela {

// The beep through Qt Multimedia's low-latency QSoundEffect.
class SoundEffectPlayer final : public AlertSoundPlayer {
public:
    explicit SoundEffectPlayer(QUrl source = QUrl(QStringLiteral("qrc:/assets/audio/beep.wav")));
    // Defined in the .cpp, where QSoundEffect is a complete type, as deleting m_effect needs.
    ~SoundEffectPlayer() override;

    bool prepare() override;
    void stop() override;
    void play(double volume) override;

private:
    QUrl m_source;
    std::unique_ptr<QSoundEffect> m_effect;
};

} // namespace nubrela
