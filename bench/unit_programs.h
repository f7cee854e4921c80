#pragma once
// Simulated units, each a nubrela-unit-sim program of its own with 10 alerts, so that every figure
// of the measured process (its CPU, its resident size) is the application's alone. On loopback by
// default; scripts/lib/delayed-link puts them behind a delayed link (NUBRELA_BENCH_UNIT_NETNS,
// NUBRELA_BENCH_UNIT_HOST). Needs NUBRELA_UNIT_SIM_PROGRAM defined to the simulator's path.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/sysinfo.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

namespace nubrela::bench {

// Where the units run: their network namespace (empty: this one) and their address.
inline QString unitNamespace() {
    return qEnvironmentVariable("NUBRELA_BENCH_UNIT_NETNS");
}
inline QString unitHost() {
    return qEnvironmentVariable("NUBRELA_BENCH_UNIT_HOST", QStringLiteral("127.0.0.1"));
}

// They are started detached, with their output in files: as children each would be watched by
// this thread's event loop at every wake-up, a cost of the bench that grows with the units and is
// none of the application's. They stand for devices elsewhere, so they may run on every core
// even when the bench is held to a few (taskset): only the measured program is.
class UnitPrograms {
public:
    using Clock = std::chrono::steady_clock;

    UnitPrograms(int count, bool https) {
        cpu_set_t held;
        CPU_ZERO(&held);
        const bool narrowed = sched_getaffinity(0, sizeof held, &held) == 0;
        cpu_set_t every;
        CPU_ZERO(&every);
        for (int cpu = 0; cpu < get_nprocs_conf() && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &every);
        sched_setaffinity(0, sizeof every, &every);
        for (int i = 0; i < count; ++i) {
            QStringList args{QStringLiteral("--port"),   QStringLiteral("0"),
                             QStringLiteral("--bind"),   unitHost(),
                             QStringLiteral("--alerts"), QStringLiteral("10")};
            if (https) args << QStringLiteral("--https");
            QProcess program;
            if (unitNamespace().isEmpty()) {
                program.setProgram(QStringLiteral(NUBRELA_UNIT_SIM_PROGRAM));
                program.setArguments(args);
            } else {
                // `ip netns exec` becomes the unit program itself: its pid is the unit's.
                program.setProgram(QStringLiteral("ip"));
                program.setArguments(QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                                 unitNamespace(), QStringLiteral(NUBRELA_UNIT_SIM_PROGRAM)} +
                                     args);
            }
            m_outputs.push_back(m_dir.filePath(QStringLiteral("unit-%1.out").arg(i)));
            program.setStandardOutputFile(m_outputs.back());
            program.setStandardErrorFile(m_dir.filePath(QStringLiteral("unit-%1.err").arg(i)));
            qint64 pid = 0;
            if (!program.startDetached(&pid)) {
                stopAll();
                throw std::runtime_error("a simulated unit did not start");
            }
            m_pids.push_back(pid_t(pid));
        }
        if (narrowed) sched_setaffinity(0, sizeof held, &held);
        try {
            waitUntilListening();
        } catch (...) {
            // A constructor that throws runs no destructor: the units started so far end here.
            stopAll();
            throw;
        }
    }
    ~UnitPrograms() { stopAll(); }
    UnitPrograms(const UnitPrograms &) = delete;
    UnitPrograms &operator=(const UnitPrograms &) = delete;

    const std::vector<int> &ports() const { return m_ports; }

private:
    void waitUntilListening() {
        for (const QString &output : m_outputs) {
            QString line;
            const auto deadline = Clock::now() + std::chrono::seconds(20);
            while (Clock::now() < deadline) {
                QFile file(output);
                if (file.open(QIODevice::ReadOnly)) {
                    const QByteArray text = file.readAll();
                    if (text.contains('\n')) {
                        line = QString::fromUtf8(text.left(text.indexOf('\n'))).trimmed();
                        break;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            m_ports.push_back(line.section(QLatin1Char(':'), -1).toInt());
            if (!line.startsWith(QLatin1String("listening on ")) || m_ports.back() <= 0)
                throw std::runtime_error("a simulated unit did not start: " + line.toStdString());
        }
    }

    void stopAll() {
        for (const pid_t pid : m_pids) ::kill(pid, SIGTERM);
        for (const pid_t pid : m_pids) {
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            while (::kill(pid, 0) == 0 && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    QTemporaryDir m_dir;
    std::vector<QString> m_outputs;
    std::vector<pid_t> m_pids;
    std::vector<int> m_ports;
};

} // namespace nubrela::bench
