#pragma once

#include <QString>
#include <QTemporaryDir>

namespace nubrela::testing {

// A PulseAudio server with a null sink as its default output and a speech-dispatcher daemon with
// the espeak-ng module, both of this session only. The daemon is stopped by its pid file: one left
// behind would hold the next engine's creation for ever.
class SpeechDaemon {
public:
    SpeechDaemon();
    ~SpeechDaemon();

    // Empty when both run; else why not.
    QString failure() const { return m_failure; }
    // The address for SPEECHD_ADDRESS.
    QString address() const;

private:
    bool startAudio();
    bool startSpeech();
    void stopSpeech();

    QTemporaryDir m_folder;
    QString m_failure;
    bool m_audioStarted = false;
};

} // namespace nubrela::testing
