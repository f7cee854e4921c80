#pragma once

#include <QObject>

#include <functional>

class QTextToSpeech;

namespace nubrela {

// The one speech-dispatcher engine of the process, on a thread of its own: creating it blocks for
// seconds (and for ever with a stale daemon), so no screen may wait for that. Jobs run on that
// thread in the order they were posted, the first ones as soon as the engine exists.
class SpeechEngineThread {
public:
    // Starts the thread and the engine's creation the first time it is called.
    static SpeechEngineThread &instance();

    // Runs job on the engine's thread (with null when the engine could not be made), then done with
    // its answer on receiver's thread; receiver must live until then.
    void post(QObject *receiver, std::function<bool(QTextToSpeech *)> job, std::function<void(bool)> done);
    bool isReady() const;

private:
    SpeechEngineThread();
    class Impl;
    Impl *impl; // lives until the process ends; stopped by a post routine of the application
};

} // namespace nubrela
