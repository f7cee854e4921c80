#include "app/features/console/speech_relay.h"
#include "app/platform/speech_dispatcher_service.h"
#include "app/platform/speech_engine_thread.h"
#include "tests/integration/speech/speech_daemon.h"
#include "tests/support/event_loop_waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace nubrela {
namespace {

using namespace std::chrono_literals;

using testing::waitUntil;

QJsonArray speakRequest(const QString &text) {
    return {QJsonObject{{QLatin1StringView("action"), QStringLiteral("speak")},
                        {QLatin1StringView("text"), text},
                        {QLatin1StringView("lang"), QStringLiteral("it-IT")},
                        {QLatin1StringView("rate"), 0.5}}};
}

// The engine's states as the main thread hears of them.
class StateLog : public QObject {
public:
    QList<QTextToSpeech::State> states;
    bool reached(QTextToSpeech::State state) const { return states.contains(state); }
    bool endsIn(QTextToSpeech::State state) const { return !states.isEmpty() && states.last() == state; }
};

class SpeechEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        daemon = new testing::SpeechDaemon;
        if (!daemon->failure().isEmpty()) return;
        // The process's one engine speaks to this session's daemon only, and never spawns one.
        qputenv("SPEECHD_ADDRESS", daemon->address().toUtf8());
        service = new SpeechDispatcherService(5s);
        SpeechEngineThread::instance().post(
            &stateLog,
            [](QTextToSpeech *engine) {
                if (!engine) return false;
                QObject::connect(engine, &QTextToSpeech::stateChanged, &stateLog,
                                 [](QTextToSpeech::State state) { stateLog.states.append(state); });
                return true;
            },
            [](bool) {});
    }
    static void TearDownTestSuite() {
        // The engine stays with the process; its daemon goes now.
        delete daemon;
        daemon = nullptr;
    }
    void SetUp() override {
        if (!daemon->failure().isEmpty())
            GTEST_SKIP() << "no speech-dispatcher in this session: " << qPrintable(daemon->failure());
    }

    static inline testing::SpeechDaemon *daemon = nullptr;
    static inline SpeechDispatcherService *service = nullptr; // the console's client, kept for the run
    static inline StateLog stateLog;
    QObject owner; // stands for the console screen
};

TEST_F(SpeechEngine, IsMadeOnAThreadOfItsOwnAndIsReady) {
    struct Seen {
        bool answered = false;
        QThread *thread = nullptr;
        bool engineMade = false;
        QTextToSpeech::State state = QTextToSpeech::Error;
        QString engineName;
    } seen;
    SpeechEngineThread::instance().post(
        &owner,
        [&seen](QTextToSpeech *engine) {
            seen.thread = QThread::currentThread();
            seen.engineMade = engine != nullptr;
            if (engine) {
                seen.state = engine->state();
                seen.engineName = engine->engine();
            }
            return true;
        },
        [&seen](bool) { seen.answered = true; });
    ASSERT_TRUE(waitUntil([&] { return seen.answered; }, 60s)) << "the engine was never made";
    EXPECT_NE(seen.thread, QThread::currentThread());
    ASSERT_TRUE(seen.engineMade);
    EXPECT_EQ(seen.engineName, QStringLiteral("speechd"));
    EXPECT_EQ(seen.state, QTextToSpeech::Ready);
}

TEST_F(SpeechEngine, SpeaksThePagesRequestAndComesBackToReady) {
    QCoro::waitFor(configureTts(*service, &owner));
    stateLog.states.clear();
    QCoro::waitFor(handleSpeechMessage(*service, &owner, speakRequest(QStringLiteral("Allarme zona uno"))));
    ASSERT_TRUE(waitUntil([&] { return stateLog.reached(QTextToSpeech::Speaking); }, 60s)) << "never spoke";
    ASSERT_TRUE(waitUntil([&] { return stateLog.endsIn(QTextToSpeech::Ready); }, 60s))
        << "never finished speaking";
    EXPECT_FALSE(stateLog.reached(QTextToSpeech::Error));
}

TEST_F(SpeechEngine, CancelFromThePageSilencesItAtOnce) {
    stateLog.states.clear();
    QString longText;
    for (int i = 1; i <= 40; ++i) longText += QStringLiteral("Allarme numero %1 nella zona nord. ").arg(i);
    QCoro::waitFor(handleSpeechMessage(*service, &owner, speakRequest(longText)));
    ASSERT_TRUE(waitUntil([&] { return stateLog.reached(QTextToSpeech::Speaking); }, 60s)) << "never spoke";
    const QJsonArray cancel{QJsonObject{{QLatin1StringView("action"), QStringLiteral("cancel")}}};
    QCoro::waitFor(handleSpeechMessage(*service, &owner, cancel));
    // Spoken to its end the text takes well over a minute, longer still on a busy machine: back to
    // Ready within this limit means the cancel silenced it.
    ASSERT_TRUE(waitUntil([&] { return stateLog.endsIn(QTextToSpeech::Ready); }, 45s)) << "still speaking";
    EXPECT_FALSE(stateLog.reached(QTextToSpeech::Error));
}

// In a process of its own, since the engine is made once per process: a daemon that accepts the
// connection and never answers holds the engine's creation for ever, and must hold nothing else.
void openAgainstAStaleDaemon() {
    QTemporaryDir folder;
    QLocalServer stale;
    if (!folder.isValid() || !stale.listen(folder.filePath(QStringLiteral("stale.sock")))) std::_Exit(2);
    qputenv("SPEECHD_ADDRESS",
            (QStringLiteral("unix_socket:") + folder.filePath(QStringLiteral("stale.sock"))).toUtf8());
    QElapsedTimer clock;
    clock.start();
    auto service = std::make_unique<SpeechDispatcherService>(200ms); // what opening the console does
    QObject owner;
    configureTts(*service, &owner);
    const qint64 opened = clock.elapsed();
    clock.restart();
    const bool stopped = QCoro::waitFor(service->stop());
    const qint64 stopMs = clock.elapsed();
    clock.restart();
    QCoro::waitFor(service->speak(QStringLiteral("niente")));
    const qint64 speakMs = clock.elapsed();
    std::fprintf(stderr, "opened in %lld ms, stop %d in %lld ms, speak answered in %lld ms\n",
                 (long long)opened, int(stopped), (long long)stopMs, (long long)speakMs);
    std::fflush(stderr);
    // The engine's thread is still stuck in the daemon: leave without waiting for it.
    // Each is bounded by the call limit, not by the daemon, which never answers: the bounds are
    // generous, a call that waited for the daemon would never come back at all.
    std::_Exit(opened < 30'000 && stopped && stopMs < 30'000 && speakMs < 30'000 ? 0 : 1);
}

TEST(SpeechEngineStale, AStaleDaemonHoldsNeitherTheConsoleNorItsControls) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(openAgainstAStaleDaemon(), ::testing::ExitedWithCode(0), "opened in");
}

} // namespace
} // namespace nubrela
