/*
 * Plays one sound through a QSoundEffect that the first prepare() creates; before that, stop() and
 * play() do nothing.
 */
#include "app/platform/sound_effect_player.h"

#include "app/models/log_categories.h"

#include <QSoundEffect>

namespace nubrela {

SoundEffectPlayer::SoundEffectPlayer(QUrl source)
    : m_source(std::move(source)) {}

SoundEffectPlayer::~SoundEffectPlayer() = default;

bool SoundEffectPlayer::prepare() {
    if (!m_effect) m_effect = std::make_unique<QSoundEffect>();
    // Setting an unchanged URL again does nothing in Qt, so the source is cleared first to make an
    // effect in Error load again.
    if (m_effect->status() == QSoundEffect::Error || m_effect->source() != m_source) {
        m_effect->setSource(QUrl());
        m_effect->setSource(m_source);
    }
    m_effect->setLoopCount(1);
    // An effect still loading also counts as prepared.
    if (m_effect->status() != QSoundEffect::Error) return true;
    qCWarning(lcPlatform).noquote()
        << QStringLiteral("alert sound: %1 cannot be played").arg(m_source.toString());
    return false;
}

void SoundEffectPlayer::stop() {
    if (m_effect) m_effect->stop();
}

void SoundEffectPlayer::play(double volume) {
    if (!m_effect) return;
    m_effect->setVolume(float(volume));
    m_effect->play();
}

} // namespace nubrela
