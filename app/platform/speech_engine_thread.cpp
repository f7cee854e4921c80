#include "app/platform/speech_engine_thread.h"

#include "app/models/log_categories.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextToSpeech>
#include <QThread>

#include <atomic>

namespace nubrela {

class SpeechEngineThread::Impl {
public:
    QThread thread;
    QObject *home = nullptr; // lives on the thread; owns the engine
    QTextToSpeech *engine = nullptr;
    std::atomic_bool ready{false};
};

namespace {

SpeechEngineThread *running = nullptr;

} // namespace

SpeechEngineThread::SpeechEngineThread()
    : impl(new Impl) {
    impl->thread.setObjectName(QStringLiteral("speech"));
    impl->home = new QObject;
    impl->home->moveToThread(&impl->thread);
    Impl *d = impl;
    // Runs on the new thread before its event loop, so every posted job finds the engine made.
    QObject::connect(
        &d->thread, &QThread::started, d->home,
        [d] {
            // Named explicitly: the default engine of this platform is silent and crashes when destroyed.
            d->engine = new QTextToSpeech(QStringLiteral("speechd"), d->home);
            if (d->engine->state() == QTextToSpeech::Error) {
                qCWarning(lcConsole)
                    << "speech: the speech-dispatcher engine did not start; the console stays silent";
                delete d->engine;
                d->engine = nullptr;
            }
            d->ready = true;
        },
        Qt::DirectConnection);
    d->thread.start();
}

SpeechEngineThread &SpeechEngineThread::instance() {
    if (!running) {
        running = new SpeechEngineThread;
        qAddPostRoutine([] {
            Impl *d = running->impl;
            QMetaObject::invokeMethod(
                d->home,
                [d] {
                    delete d->home;
                    d->home = nullptr;
                    d->engine = nullptr;
                    QThread::currentThread()->quit();
                },
                Qt::QueuedConnection);
            // A daemon that hangs must not hold the process: after this, the thread is left behind.
            d->thread.wait(QDeadlineTimer(3000));
        });
    }
    return *running;
}

void SpeechEngineThread::post(QObject *receiver, std::function<bool(QTextToSpeech *)> job,
                              std::function<void(bool)> done) {
    Impl *d = impl;
    QMetaObject::invokeMethod(
        d->home,
        [d, receiver, job = std::move(job), done = std::move(done)]() mutable {
            const bool ok = job(d->engine);
            QMetaObject::invokeMethod(
                receiver, [done = std::move(done), ok] { done(ok); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool SpeechEngineThread::isReady() const {
    return impl->ready;
}

} // namespace nubrela
