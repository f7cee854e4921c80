#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace nubrela::testing {

// One run of nubrela-unit-check: its exit status (-1 when it crashed or hung) and what it wrote.
struct CheckRun {
    int exitCode = -1;
    QByteArray out, err;
};

inline CheckRun runCheck(const QStringList &args, const QByteArray &input = {}) {
    QProcess process;
    process.start(QStringLiteral(NUBRELA_UNIT_CHECK_PROGRAM), args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(20'000)) process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace nubrela::testing
