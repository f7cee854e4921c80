#pragma once
// What another process costs, read from /proc: the resident size of it and of every process it
// started (the browser engine's helpers), and the CPU each of its threads has spent.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

#include <map>
#include <string>

namespace nubrela::bench {

inline QList<qint64> childProcesses(qint64 pid) {
    QList<qint64> children;
    for (const QString &task :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray &child : file.readAll().split(' '))
            if (!child.trimmed().isEmpty()) children.append(child.trimmed().toLongLong());
    }
    return children;
}

// Of the process alone; 0 once it is gone.
inline double ownResidentMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0.0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0.0;
}

// Of the process and every process below it.
inline double residentMb(qint64 pid) {
    double mb = 0;
    QList<qint64> pending{pid};
    while (!pending.isEmpty()) {
        const qint64 p = pending.takeFirst();
        mb += ownResidentMb(p);
        pending.append(childProcesses(p));
    }
    return mb;
}

// "llvmpipe-3" and "worker12" are "llvmpipe-*" and "worker*".
inline std::string poolName(const QByteArray &threadName) {
    qsizetype end = threadName.size();
    while (end > 0 && threadName.at(end - 1) >= '0' && threadName.at(end - 1) <= '9') --end;
    return end == threadName.size() ? threadName.toStdString() : threadName.left(end).toStdString() + "*";
}

// CPU milliseconds by thread name, from each thread's user and system time. Threads of one name
// but for a number at its end are a pool, added up under one name. The main thread is "main thread":
// threads started without a name of their own carry the program's, as it does.
inline std::map<std::string, double> threadCpuMsByName(qint64 pid) {
    static const double tickMs = 1000.0 / double(sysconf(_SC_CLK_TCK));
    std::map<std::string, double> byName;
    for (const QString &task :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(task));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = file.readAll();
        // The name is in parentheses and may itself hold spaces or parentheses: the fields after
        // it start after the last ')'.
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // After the name: state is field 3, utime 14 and stime 15 (counted from 1 with the pid).
        if (fields.size() < 13) continue;
        const std::string name = task.toLongLong() == pid ? std::string("main thread")
                                                          : poolName(stat.mid(open + 1, close - open - 1));
        byName[name] += (fields.at(11).toDouble() + fields.at(12).toDouble()) * tickMs;
    }
    return byName;
}

inline double totalOf(const std::map<std::string, double> &byName) {
    double total = 0;
    for (const auto &[name, ms] : byName) total += ms;
    return total;
}

} // namespace nubrela::bench
