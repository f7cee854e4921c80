#pragma once

#include "app/controlroom/broker_settings.h"
#include "app/models/durations.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace nubrela {

// What the watcher was asked to do, from its command line.
struct WatchOptions {
    BrokerSettings broker;
    QString importFile;               // replaces the stored list of units before the watch starts
    bool storeBrokerPassword = false; // read one line from standard input, keep it, and stop
    QString dataDir;                  // preferences, alert data and the credential file
    // This watcher's name among the room's; empty: the one kept in the data folder, made from the
    // host's name and the process id the first time.
    QString watcherId;
    std::chrono::milliseconds pollInterval{10'000};
    std::chrono::milliseconds lastGoodRefresh = Durations::product().roomLastGoodRefresh;
    bool reportStalls = false; // at the end, how long the event loop was held up at most
};

struct ParsedWatchOptions {
    enum class Outcome { run, helpShown, versionShown, usageError };
    Outcome outcome = Outcome::run;
    WatchOptions options;
    QString text; // help, version or the usage error, for the terminal
};

ParsedWatchOptions parseWatchOptions(const QStringList &arguments);

} // namespace nubrela
