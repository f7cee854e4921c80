#pragma once

#include "app/models/durations.h"
#include "app/platform/speech_service.h"

#include <QTextToSpeech>

#include <functional>

namespace nubrela {

// A console screen's client of the process's speech-dispatcher engine. Calls made before the engine
// exists are queued in order behind its creation and complete at once, so what the page asks while
// the engine starts slowly is spoken when it is ready. Once it exists no call waits longer than the
// speech call limit, so a stuck daemon never holds a control action.
class SpeechDispatcherService final : public SpeechService {
public:
    explicit SpeechDispatcherService(milliseconds callLimit);

    QCoro::Task<bool> setLanguage(QString languageTag) override;
    QCoro::Task<bool> setRate(double rate) override;
    QCoro::Task<bool> setPitch(double pitch) override;
    QCoro::Task<bool> setVolume(double volume) override;
    QCoro::Task<bool> stop() override;
    QCoro::Task<bool> speak(QString text) override;
    void stopSoon() override;

    // The engine's own scales (-1 .. 1, 0 normal) for the console's rate and pitch.
    static double engineRate(double rate);
    static double enginePitch(double pitch);

private:
    QCoro::Task<bool> run(std::function<bool(QTextToSpeech *)> job);
    static void postWithoutWaiting(std::function<bool(QTextToSpeech *)> job);

    milliseconds m_callLimit;
};

} // namespace nubrela
