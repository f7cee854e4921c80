#include "host/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// A copy of the probe: the single-instance claim of the program in a process of its own.
class Copy {
public:
    Copy(const QString &dataFolder, const QString &runtimeFolder, std::chrono::milliseconds reachLimit,
         int pauseAfterLockMs = 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(NUBRELA_SINGLE_INSTANCE_PROBE),
                        {dataFolder, QString::number(reachLimit.count()), QStringLiteral("5"),
                         QString::number(pauseAfterLockMs)});
    }
    ~Copy() { killNow(); }
    Copy(const Copy &) = delete;
    Copy &operator=(const Copy &) = delete;

    // Waits until one of the lines has been printed or the copy has ended; the limit only stops a
    // hung test.
    bool waitForAny(std::initializer_list<const char *> lines) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30'000) {
            read();
            for (const char *line : lines)
                if (printed(line)) return true;
            if (m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(50);
        }
        return false;
    }
    bool printed(const char *line) const { return m_lines.contains(QByteArray(line)); }
    // The outcome of its claim, empty when it printed none (killed before it had one).
    QByteArray outcome() const {
        for (const char *line : {"first", "reached", "unreachable"})
            if (printed(line)) return line;
        return {};
    }
    void killNow() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30'000);
        }
        read();
    }
    bool waitForExit() {
        const bool ended = m_process.waitForFinished(30'000);
        read();
        return ended;
    }
    int exitCode() const { return m_process.exitCode(); }
    qint64 pid() const { return m_process.processId(); }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    void read() {
        m_buffer += m_process.readAllStandardOutput();
        for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
            m_lines.append(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QList<QByteArray> m_lines;
};

unsigned modeOf(const QString &path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return unsigned(status.st_mode & 07777);
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        ::umask(022);
        ASSERT_TRUE(QDir().mkdir(runtime));
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
    }

    QTemporaryDir m_root;
    const QString data = m_root.filePath(QStringLiteral("home/.config/Nubrela"));
    const QString runtime = m_root.filePath(QStringLiteral("runtime"));
    // Only stops a start that never settles; a passing run never waits for it.
    const std::chrono::milliseconds reachLimit = 10s;
};

// A copy killed at any moment of its start (before the lock, between the lock and the socket,
// once running) never keeps the next start from running: each start either becomes the running
// copy or reaches the one that runs, never "cannot be reached" with its holder dead.
TEST_F(SingleInstanceTest, FiveHundredKillsAndRestartsNeverLeaveAStaleLock) {
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);
    constexpr int kCycles = 500;
    // Longer than any wait of the test: a paused copy stays between lock and socket until killed.
    constexpr int kPauseAfterLockMs = 60'000;
    int verdicts = 0;
    int killedBetweenLockAndSocket = 0;
    int tookOverFromAKilledHolder = 0;

    const auto start = [&](int cycle) {
        // Every fourth copy stops between taking the lock and listening, and is killed there.
        return std::make_unique<Copy>(data, runtime, reachLimit, cycle % 4 == 1 ? kPauseAfterLockMs : 0);
    };
    auto current = start(0);
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        switch (cycle % 4) {
        case 0: // at once, mostly before the lock
            break;
        case 1: // holding the lock, not listening yet
            current->waitForAny({"locked", "reached", "unreachable"});
            break;
        case 2: // running
            current->waitForAny({"first", "reached", "unreachable"});
            break;
        case 3: // anywhere in its start
            QThread::usleep(random.bounded(60'000));
            break;
        }
        const bool holdsLockOnly = current->printed("locked") && current->outcome().isEmpty();
        // The next copy starts while this one still lives, or just after its end.
        std::unique_ptr<Copy> next;
        const bool nextFirst = random.bounded(2) == 0;
        if (nextFirst) {
            next = start(cycle + 1);
            // It found the lock held and nobody listening: the holder dies while it asks.
            if (holdsLockOnly) next->waitForAny({"held", "first", "reached", "unreachable"});
        }
        current->killNow();
        if (!nextFirst) next = start(cycle + 1);
        if (holdsLockOnly) ++killedBetweenLockAndSocket;

        const QByteArray outcome = current->outcome();
        ASSERT_NE(outcome.toStdString(), "unreachable")
            << "a start found the lock held and nobody to reach: " << current->errors().toStdString();
        if (!outcome.isEmpty()) ++verdicts;
        current = std::move(next);
        if (holdsLockOnly && current->printed("held")) {
            ASSERT_TRUE(current->waitForAny({"first", "reached", "unreachable"}));
            ASSERT_EQ(current->outcome().toStdString(), "first") << current->errors().toStdString();
            ++tookOverFromAKilledHolder;
        }
    }
    // After all of it, a start runs and the one after it reaches it.
    current->killNow();
    Copy last(data, runtime, reachLimit);
    ASSERT_TRUE(last.waitForAny({"first", "reached", "unreachable"}));
    EXPECT_EQ(last.outcome().toStdString(), "first") << last.errors().toStdString();
    Copy later(data, runtime, reachLimit);
    ASSERT_TRUE(later.waitForExit());
    EXPECT_EQ(later.outcome().toStdString(), "reached");
    EXPECT_TRUE(last.waitForAny({"raise"})) << "the running copy never heard the later one";

    // The cycles reached the moments they are about, not only kills of copies that did nothing.
    EXPECT_GE(verdicts, kCycles / 4);
    EXPECT_GT(killedBetweenLockAndSocket, kCycles / 10);
    EXPECT_GT(tookOverFromAKilledHolder, kCycles / 40);
    std::printf(
        "%d verdicts, %d kills between lock and socket, %d locks taken over from a holder killed there\n",
        verdicts, killedBetweenLockAndSocket, tookOverFromAKilledHolder);
}

// Two copies started at the same moment: one runs, the other reaches it.
TEST_F(SingleInstanceTest, TwoAtOnceMakeOneRunningCopy) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Copy one(data, runtime, reachLimit);
        Copy two(data, runtime, reachLimit);
        ASSERT_TRUE(one.waitForAny({"first", "reached", "unreachable"}));
        ASSERT_TRUE(two.waitForAny({"first", "reached", "unreachable"}));
        const QList<QByteArray> outcomes{one.outcome(), two.outcome()};
        EXPECT_EQ(outcomes.count("first"), 1);
        EXPECT_EQ(outcomes.count("reached"), 1);
    }
}

// Another login of the same home: the lock is held, the running copy's socket is in another
// runtime folder. The start ends with 1 and names the holder; the lock file is the owner's only,
// also one an older release left open.
TEST_F(SingleInstanceTest, AnotherLoginEndsWithOneAndNamesTheHolder) {
    ASSERT_TRUE(QDir().mkpath(data));
    const QString lockFile =
        QDir(data).filePath(QString::fromLatin1(nubrela::host::SingleInstance::lockFileName));
    {
        QFile older(lockFile);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    }
    ::chmod(QFile::encodeName(lockFile).constData(), 0644);
    ::chmod(QFile::encodeName(data).constData(), 0755);
    Copy running(data, runtime, reachLimit);
    ASSERT_TRUE(running.waitForAny({"first"})) << running.errors().toStdString();
    EXPECT_EQ(modeOf(lockFile), 0600u) << std::oct << modeOf(lockFile);
    EXPECT_EQ(modeOf(data), 0700u) << std::oct << modeOf(data);

    const QString otherLogin = m_root.filePath(QStringLiteral("runtime-2"));
    ASSERT_TRUE(QDir().mkdir(otherLogin));
    ::chmod(QFile::encodeName(otherLogin).constData(), 0700);
    Copy second(data, otherLogin, 300ms);
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.outcome().toStdString(), "unreachable");
    EXPECT_EQ(second.exitCode(), 1);
    const QString said = QString::fromUtf8(second.errors());
    EXPECT_TRUE(said.contains(QStringLiteral("process %1 on ").arg(running.pid()))) << said.toStdString();
    EXPECT_FALSE(running.printed("raise"));
}

// A fresh home: the lock file and every folder made for it are the owner's only.
TEST_F(SingleInstanceTest, AFreshHomeGetsOwnerOnlyFolders) {
    ::chmod(QFile::encodeName(m_root.path()).constData(), 0755);
    Copy running(data, runtime, reachLimit);
    ASSERT_TRUE(running.waitForAny({"first"})) << running.errors().toStdString();
    const QString home = m_root.filePath(QStringLiteral("home"));
    for (const QString &folder : {home, QString(home + QStringLiteral("/.config")), data}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(modeOf(folder), 0700u) << std::oct << modeOf(folder);
    }
    EXPECT_EQ(modeOf(QDir(data).filePath(QStringLiteral("nubrela.lock"))), 0600u);
    EXPECT_EQ(modeOf(m_root.path()), 0755u) << "a folder the program did not make changed its mode";
}

} // namespace
