// nubrela-watch: the control room's one poller. It runs the desk's monitoring cycle without a
// window and publishes what it finds to the room's MQTT broker.
#include "watch/password_input.h"
#include "watch/termination_signals.h"
#include "watch/watch_options.h"
#include "watch/watch_service.h"

#include "app/models/version_text.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTextStream>
#include <QTimer>

#include <iostream>
#include <optional>

namespace {

// Runs as a detached coroutine holding only a reference, so the service must outlive it; main()
// keeps it on its stack until the event loop ends. A successful start needs no action here,
// because the program then ends through the service's finished signal.
QCoro::Task<> startWatching(nubrela::WatchService &service) {
    QString error;
    const bool started = co_await service.start(&error);
    if (!started) {
        QTextStream(stderr) << "nubrela-watch: " << error << Qt::endl;
        QCoreApplication::exit(1);
    }
}

// Each path ends in exit(), since nothing else stops the event loop in this mode.
QCoro::Task<> storePassword(nubrela::WatchService &service) {
    std::optional<QString> password;
    {
        // The inner scope brings the terminal's echo back before the error text is printed or the
        // coroutine suspends.
        const nubrela::HiddenTerminalInput hidden;
        // Piped input gets no prompt, and the prompt goes to stderr, so stdout stays empty.
        if (hidden.onTerminal()) std::cerr << "Broker password: " << std::flush;
        password = nubrela::readPasswordLine(std::cin);
    }
    if (!password) {
        QTextStream(stderr) << "nubrela-watch: no password on standard input; nothing was stored" << Qt::endl;
        QCoreApplication::exit(1);
        co_return;
    }
    QString error;
    const bool stored = co_await service.storeBrokerPassword(*password, &error);
    if (!stored) QTextStream(stderr) << "nubrela-watch: " << error << Qt::endl;
    QCoreApplication::exit(stored ? 0 : 1);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nubrela-watch"));
    QCoreApplication::setApplicationVersion(nubrela::builtVersionText());

    const nubrela::ParsedWatchOptions parsed = nubrela::parseWatchOptions(QCoreApplication::arguments());
    using Outcome = nubrela::ParsedWatchOptions::Outcome;
    switch (parsed.outcome) {
    case Outcome::helpShown:
    case Outcome::versionShown: QTextStream(stdout) << parsed.text; return 0;
    // Exit code 2 tells a usage error from a failed start or store, which gives 1.
    case Outcome::usageError: QTextStream(stderr) << parsed.text; return 2;
    case Outcome::run: break;
    }

    nubrela::WatchService service(parsed.options);
    if (parsed.options.storeBrokerPassword) {
        // Started from inside the event loop, because exit() has no effect before exec() runs.
        QTimer::singleShot(0, &app, [&service] { storePassword(service); });
        return app.exec();
    }
    // Created only in watch mode, so the password prompt keeps the signal handlers of
    // HiddenTerminalInput.
    nubrela::TerminationSignals termination;
    QObject::connect(&termination, &nubrela::TerminationSignals::terminationRequested, &service,
                     &nubrela::WatchService::stop);
    QObject::connect(&service, &nubrela::WatchService::finished, &app, [] { QCoreApplication::exit(0); });
    QTimer::singleShot(0, &app, [&service] { startWatching(service); });
    return app.exec();
}
