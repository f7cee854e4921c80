#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace nubrela {

// The operating system's text-to-speech service as the web console uses it. Every call completes
// when the service has taken it; false when it failed. Scales are the console's own: rate 0.0 to
// 1.0 with 0.5 normal, pitch 0.5 to 2.0 with 1.0 normal, volume 0.0 to 1.0.
class SpeechService {
public:
    virtual ~SpeechService() = default;

    virtual QCoro::Task<bool> setLanguage(QString languageTag) = 0;
    virtual QCoro::Task<bool> setRate(double rate) = 0;
    virtual QCoro::Task<bool> setPitch(double pitch) = 0;
    virtual QCoro::Task<bool> setVolume(double volume) = 0;
    virtual QCoro::Task<bool> stop() = 0;
    virtual QCoro::Task<bool> speak(QString text) = 0;
    // Silences the service without waiting, for a screen that is going away.
    virtual void stopSoon() = 0;
};

} // namespace nubrela
