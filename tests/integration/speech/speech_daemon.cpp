/*
 * Brings up a sound server and a speech daemon for the tests and takes them down again. The
 * constructor starts audio first, because the daemon is configured to play through it; the first
 * step that fails leaves its reason in m_failure and the rest is skipped. Both programs go into
 * the background, so the end of a start command does not prove that the daemon is ready, and its
 * socket and then its module list are polled. Configuration, log, pid file and socket share the
 * temporary folder, which is also how the destructor finds the daemon.
 */
#include "tests/integration/speech/speech_daemon.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace nubrela::testing {

namespace {

// Runs a command to its end; false when it cannot start, fails or takes longer than the limit.
bool run(const QString &program, const QStringList &arguments, QString *output = nullptr,
         int limitMs = 15000) {
    QProcess process;
    // Error text joins the normal output, so the caller's failure message can show it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The limit applies to the start and to the finish separately, so a call can take up to twice
    // limitMs.
    if (!process.waitForStarted(limitMs)) return false;
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    // Filled in before the exit status is looked at, so a command that failed still hands over its
    // words. After a timeout or a failed start, output keeps its old value.
    if (output) *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The condition is tested before the deadline, so one that already holds succeeds even with a
// limit of 0. A condition that blocks, as listsModule can, may run past the limit, since time is
// checked only between calls.
bool waitFor(const std::function<bool()> &done, int limitMs) {
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

// The daemon takes connections once its socket file exists, but loads its speech module after:
// it is ready when it lists that module, asked as a client would.
bool listsModule(const QString &socketPath, const QByteArray &module) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(1000)) return false;
    socket.write("LIST OUTPUT_MODULES\r\n");
    // The answer may come in pieces, so it is gathered until the final line shows or a second
    // passes without data. An incomplete answer is still searched for the module.
    QByteArray answer;
    // The list ends with a line of "2xx OK ..." (a final line has a space after its code).
    while (!answer.contains(" OK") && socket.waitForReadyRead(1000)) answer += socket.readAll();
    socket.write("QUIT\r\n");
    socket.waitForBytesWritten(500);
    return answer.contains(module);
}

// Signal 0 delivers nothing and only tests whether the process can be signalled. The guard matters
// because kill takes 0 and negative numbers as process groups, and an unreadable pid text converts
// to 0.
bool alive(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) == 0;
}

} // namespace

SpeechDaemon::SpeechDaemon() {
    if (!m_folder.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    if (startAudio()) startSpeech();
}

SpeechDaemon::~SpeechDaemon() {
    // The daemon goes before the sound server it plays to. The folder is a member and is removed
    // only after this body, so the pid file can still be read.
    stopSpeech();
    if (m_audioStarted) run(QStringLiteral("pulseaudio"), {QStringLiteral("--kill")});
}

QString SpeechDaemon::address() const {
    return QStringLiteral("unix_socket:") + m_folder.filePath(QStringLiteral("speechd.sock"));
}

bool SpeechDaemon::startAudio() {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
        m_failure = QStringLiteral("pulseaudio is not installed");
        return false;
    }
    QString output;
    if (!run(QStringLiteral("pulseaudio"), {QStringLiteral("--start"), QStringLiteral("--exit-idle-time=-1")},
             &output)) {
        m_failure = QStringLiteral("pulseaudio did not start: ") + output;
        return false;
    }
    // Set before the sink is made: if that fails, the destructor must still stop the server.
    m_audioStarted = true;
    // A null sink discards what is played, so no sound hardware is needed. It must be loaded
    // before it can be named as the default.
    if (!run(QStringLiteral("pactl"),
             {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
              QStringLiteral("sink_name=nubrela_speech_test")},
             &output) ||
        !run(QStringLiteral("pactl"),
             {QStringLiteral("set-default-sink"), QStringLiteral("nubrela_speech_test")}, &output)) {
        m_failure = QStringLiteral("no null sink: ") + output;
        return false;
    }
    return true;
}

bool SpeechDaemon::startSpeech() {
    if (QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty()) {
        m_failure = QStringLiteral("speech-dispatcher is not installed");
        return false;
    }
    QFile config(m_folder.filePath(QStringLiteral("speechd.conf")));
    if (!config.open(QIODevice::WriteOnly)) {
        m_failure = QStringLiteral("cannot write the daemon's configuration");
        return false;
    }
    // The first name on the AddModule line is the one DefaultModule refers to and the one
    // listsModule looks for below; the three must agree.
    config.write("AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                 "DefaultModule espeak-ng\n"
                 "AudioOutputMethod \"pulse\"\n");
    config.write(QStringLiteral("LogDir \"%1\"\n").arg(m_folder.path()).toUtf8());
    // Closing writes out the buffer, which must happen before the daemon reads the file.
    config.close();
    QString output;
    // The socket path must be the one address() gives out. A timeout of 0 keeps the daemon from
    // leaving when no client is connected.
    const bool started =
        run(QStringLiteral("speech-dispatcher"),
            {QStringLiteral("--run-daemon"), QStringLiteral("--config-dir"), m_folder.path(),
             QStringLiteral("--pid-file"), m_folder.filePath(QStringLiteral("speechd.pid")),
             QStringLiteral("--communication-method"), QStringLiteral("unix_socket"),
             QStringLiteral("--socket-path"), m_folder.filePath(QStringLiteral("speechd.sock")),
             QStringLiteral("--timeout"), QStringLiteral("0")},
            &output);
    const QString socketPath = m_folder.filePath(QStringLiteral("speechd.sock"));
    if (!started || !waitFor([&] { return QFileInfo::exists(socketPath); }, 5000)) {
        m_failure = QStringLiteral("speech-dispatcher did not start: ") + output;
        return false;
    }
    // Each try opens a new connection. The longer limit covers the loading of the module, which
    // goes on after the socket exists.
    if (!waitFor([&] { return listsModule(socketPath, "espeak-ng"); }, 15000)) {
        m_failure = QStringLiteral("speech-dispatcher never offered its espeak-ng module");
        return false;
    }
    return true;
}

void SpeechDaemon::stopSpeech() {
    QFile pidFile(m_folder.filePath(QStringLiteral("speechd.pid")));
    // Without a pid file there is no daemon to stop, as when audio failed and speech was never
    // started.
    if (!pidFile.open(QIODevice::ReadOnly)) return;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    if (!alive(pid)) return;
    ::kill(pid, SIGTERM);
    // SIGTERM gets 3 seconds to work, polled by pid, before SIGKILL ends the process by force.
    if (!waitFor([pid] { return !alive(pid); }, 3000)) ::kill(pid, SIGKILL);
}

} // namespace nubrela::testing
