#pragma once

namespace nubrela {

// Plays the application's alert beep. Loading may fail (no audio device, missing codec); every
// call then simply does nothing audible.
class AlertSoundPlayer {
public:
    virtual ~AlertSoundPlayer() = default;

    // Loads the sound so that it stays ready after each play and does not loop. False on failure;
    // a later prepare tries again.
    virtual bool prepare() = 0;
    // Cuts a beep that is still sounding.
    virtual void stop() = 0;
    // Plays the sound from its beginning.
    virtual void play(double volume) = 0;
};

} // namespace nubrela
