#include "app/platform/speech_dispatcher_service.h"

#include "app/models/signal_wait.h"
#include "app/platform/speech_engine_thread.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace nubrela {

namespace {

// Lives until its job has answered, whether or not anyone still waits for it.
class SpeechCall : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished(bool ok);
};

bool usable(QTextToSpeech *engine) {
    return engine && engine->state() != QTextToSpeech::Error;
}

} // namespace

SpeechDispatcherService::SpeechDispatcherService(milliseconds callLimit)
    : m_callLimit(callLimit) {
    SpeechEngineThread::instance();
}

double SpeechDispatcherService::engineRate(double rate) {
    return std::clamp(rate, 0.0, 1.0) * 2.0 - 1.0;
}

double SpeechDispatcherService::enginePitch(double pitch) {
    return std::clamp(std::log2(std::clamp(pitch, 0.5, 2.0)), -1.0, 1.0);
}

QCoro::Task<bool> SpeechDispatcherService::run(std::function<bool(QTextToSpeech *)> job) {
    // Making the engine can take longer than the call limit on a busy machine. A call that timed out
    // behind it would still run later, yet its caller would give up on what follows: the operator's
    // first speech would be lost. So, until the engine exists, a call is taken as queued.
    if (!SpeechEngineThread::instance().isReady()) {
        postWithoutWaiting(std::move(job));
        co_return true;
    }
    auto *call = new SpeechCall;
    SpeechEngineThread::instance().post(call, std::move(job), [call](bool ok) {
        Q_EMIT call->finished(ok);
        call->deleteLater();
    });
    const auto answer = co_await waitForSignal(call, &SpeechCall::finished, m_callLimit);
    co_return answer.value_or(false);
}

QCoro::Task<bool> SpeechDispatcherService::setLanguage(QString languageTag) {
    return run([languageTag](QTextToSpeech *engine) {
        if (!usable(engine)) return false;
        engine->setLocale(QLocale(languageTag));
        return true;
    });
}

QCoro::Task<bool> SpeechDispatcherService::setRate(double rate) {
    return run([value = engineRate(rate)](QTextToSpeech *engine) {
        if (!usable(engine)) return false;
        engine->setRate(value);
        return true;
    });
}

QCoro::Task<bool> SpeechDispatcherService::setPitch(double pitch) {
    return run([value = enginePitch(pitch)](QTextToSpeech *engine) {
        if (!usable(engine)) return false;
        engine->setPitch(value);
        return true;
    });
}

QCoro::Task<bool> SpeechDispatcherService::setVolume(double volume) {
    return run([value = std::clamp(volume, 0.0, 1.0)](QTextToSpeech *engine) {
        if (!usable(engine)) return false;
        engine->setVolume(value);
        return true;
    });
}

QCoro::Task<bool> SpeechDispatcherService::stop() {
    return run([](QTextToSpeech *engine) {
        if (!usable(engine)) return false;
        engine->stop();
        return true;
    });
}

QCoro::Task<bool> SpeechDispatcherService::speak(QString text) {
    return run([text](QTextToSpeech *engine) {
        if (!usable(engine)) return false;
        engine->say(text);
        return true;
    });
}

void SpeechDispatcherService::stopSoon() {
    postWithoutWaiting([](QTextToSpeech *engine) {
        if (usable(engine)) engine->stop();
        return true;
    });
}

void SpeechDispatcherService::postWithoutWaiting(std::function<bool(QTextToSpeech *)> job) {
    auto *call = new SpeechCall;
    SpeechEngineThread::instance().post(call, std::move(job), [call](bool) { call->deleteLater(); });
}

} // namespace nubrela

#include "speech_dispatcher_service.moc"
