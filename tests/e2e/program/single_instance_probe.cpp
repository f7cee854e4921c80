// The program's single-instance claim and nothing else, so that a test can start and kill it by
// the hundred. It prints one line per step on standard output:
//   held         the lock is held by another copy that does not answer (yet)
//   locked       the lock is held (then it waits PAUSE ms before it listens, so that a kill can
//                land between the two)
//   first        it is the running copy (it then runs until killed)
//   reached      another copy runs and was asked to raise its window (exit 0)
//   unreachable  another copy holds the lock and cannot be reached (exit 1)
//   raise        a later copy asked this one to come forward
//   single_instance_probe DATA_FOLDER REACH_LIMIT_MS RETRY_MS PAUSE_MS
#include "host/single_instance.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <cstdio>

namespace {

int pauseAfterLockMs = 0;
QtMessageHandler passOn = nullptr;

void say(const char *line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The claim logs at debug level once it holds the lock and before it listens, and when it finds
// the lock held by a copy that does not answer: the points a program outside the claim can see.
void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtDebugMsg && message.startsWith(QLatin1String("the instance lock is held"))) {
        say("held");
        return;
    }
    if (type == QtDebugMsg && message.startsWith(QLatin1String("holding the instance lock"))) {
        say("locked");
        if (pauseAfterLockMs > 0) QThread::msleep(quint64(pauseAfterLockMs));
        return;
    }
    passOn(type, context, message);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5) {
        std::fputs("usage: single_instance_probe DATA_FOLDER REACH_LIMIT_MS RETRY_MS PAUSE_MS\n", stderr);
        return 2;
    }
    nubrela::Durations durations;
    durations.instanceReachLimit = std::chrono::milliseconds(arguments.at(2).toInt());
    durations.instanceRetryInterval = std::chrono::milliseconds(arguments.at(3).toInt());
    pauseAfterLockMs = arguments.at(4).toInt();
    QLoggingCategory::setFilterRules(QStringLiteral("nubrela.host.debug=true"));
    passOn = qInstallMessageHandler(onMessage);

    nubrela::host::SingleInstance instance(durations);
    QObject::connect(&instance, &nubrela::host::SingleInstance::raiseRequested, [] { say("raise"); });
    switch (instance.claim({}, arguments.at(1))) {
    case nubrela::host::SingleInstance::Claim::first: say("first"); return QCoreApplication::exec();
    case nubrela::host::SingleInstance::Claim::raisedRunningOne: say("reached"); return 0;
    case nubrela::host::SingleInstance::Claim::runningElsewhere: say("unreachable"); return 1;
    }
    return 2;
}
