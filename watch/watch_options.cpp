/*
 * Turns the command line into a ParsedWatchOptions without printing or exiting, which is left to
 * the caller. The options are declared first, then parsed; help and version return early, and
 * after them each value is checked and copied into the result. The first bad value ends the work
 * with a usage error. Some steps build on earlier ones: TLS decides the default port, the port
 * goes into the reading of the broker list, and the interval in milliseconds replaces the one in
 * seconds.
 */
#include "watch/watch_options.h"

#include "app/controlroom/broker_addresses.h"
#include "app/controlroom/room_topics.h"
#include "app/models/version_text.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace nubrela {
namespace {

// Both bounds are allowed values. Empty text, trailing letters and numbers too large for an int
// make toInt() fail, so they give nullopt just like a value out of range: with bounds 1 and 65535,
// "65535" passes while "65536" and "80x" do not.
std::optional<int> number(const QString &text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

} // namespace

ParsedWatchOptions parseWatchOptions(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Watches the units of a config.nbr file, one poll per unit per cycle, and publishes their\n"
        "statuses and alerts to a control room's MQTT broker for the desks that follow it."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    const QCommandLineOption import(
        QStringLiteral("import"),
        QStringLiteral("Replace the watched units with those of FILE (config.nbr)."), QStringLiteral("FILE"));
    // The default value is returned by value() when the option is absent, so the checks further
    // down treat "localhost" like a typed host.
    const QCommandLineOption broker(
        QStringLiteral("broker"),
        QStringLiteral("The broker's host name (localhost), or several brokers of the room joined by\n"
                       "a bridge, tried in order: HOST[:PORT],HOST[:PORT]..."),
        QStringLiteral("HOSTS"), QStringLiteral("localhost"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The broker's port (8883, 1883 without TLS)."),
                                  QStringLiteral("PORT"));
    const QCommandLineOption noTls(QStringLiteral("no-tls"),
                                   QStringLiteral("Talk to the broker without TLS."));
    const QCommandLineOption caFile(
        QStringLiteral("ca-file"),
        QStringLiteral("Trust the broker certificates of this CA (default: the system's)."),
        QStringLiteral("FILE"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("The broker login name."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption storePassword(
        QStringLiteral("store-broker-password"),
        QStringLiteral(
            "Read the broker password from standard input, keep it in the credential file, and exit."));
    const QCommandLineOption room(QStringLiteral("room"), QStringLiteral("The control room's name (main)."),
                                  QStringLiteral("NAME"), QStringLiteral("main"));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("Seconds between monitoring cycles (10)."),
                                      QStringLiteral("SECONDS"), QStringLiteral("10"));
    const QCommandLineOption intervalMs(QStringLiteral("interval-ms"),
                                        QStringLiteral("Milliseconds between monitoring cycles."),
                                        QStringLiteral("MS"));
    // For tests, which may not wait a minute for a refresh.
    QCommandLineOption lastGoodRefreshMs(
        QStringLiteral("last-good-refresh-ms"),
        QStringLiteral("Milliseconds between refreshes of a last good answer."), QStringLiteral("MS"));
    // Hidden options are parsed like the others and only left out of helpText(), which also keeps
    // them out of the usage errors.
    lastGoodRefreshMs.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption reconnectMs(
        QStringLiteral("reconnect-ms"),
        QStringLiteral("The first and the longest wait before connecting again, in milliseconds."),
        QStringLiteral("FIRST,LONGEST"));
    reconnectMs.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption reportStalls(
        QStringLiteral("report-stalls"),
        QStringLiteral("Print at the end how long the event loop was held up at most."));
    reportStalls.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption keepAlive(
        QStringLiteral("keep-alive"),
        QStringLiteral("MQTT keep-alive in seconds (10): desks see a silent watcher "
                       "offline after one and a half of these."),
        QStringLiteral("SECONDS"), QStringLiteral("10"));
    const QCommandLineOption watcherId(
        QStringLiteral("watcher-id"),
        QStringLiteral("This watcher's name among the room's watchers (default: made once from the host's\n"
                       "name and kept in the data folder)."),
        QStringLiteral("ID"));
    const QCommandLineOption dataDir(
        QStringLiteral("data-dir"),
        QStringLiteral("Folder for the watcher's data (~/.local/share/nubrela-watch)."),
        QStringLiteral("DIR"));
    parser.addOptions({help, version, import, broker, port, noTls, caFile, user, storePassword, room,
                       interval, intervalMs, lastGoodRefreshMs, reconnectMs, reportStalls, keepAlive,
                       watcherId, dataDir});

    ParsedWatchOptions parsed;
    // Returns a copy of the result, which may already hold some options; callers must look at the
    // outcome before using them.
    const auto usage = [&parsed, &parser](const QString &why) {
        parsed.outcome = ParsedWatchOptions::Outcome::usageError;
        parsed.text = why + QLatin1Char('\n') + parser.helpText();
        return parsed;
    };
    // parse() only reports an error, where process() would print it and end the program itself. An
    // unknown option fails here even when --help is also given.
    if (!parser.parse(arguments)) return usage(parser.errorText());
    // Help comes before version, and both before the value checks, so "--help --port abc" still
    // shows the help.
    if (parser.isSet(help)) {
        parsed.outcome = ParsedWatchOptions::Outcome::helpShown;
        parsed.text = parser.helpText();
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.outcome = ParsedWatchOptions::Outcome::versionShown;
        parsed.text = QStringLiteral("nubrela-watch %1\n").arg(builtVersionText());
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first());

    // A reference into the result, so what is set below is what gets returned.
    WatchOptions &options = parsed.options;
    // Stays empty when the option is absent, which the service takes as "no import".
    options.importFile = parser.value(import);
    options.storeBrokerPassword = parser.isSet(storePassword);
    options.reportStalls = parser.isSet(reportStalls);
    options.broker.tls = !parser.isSet(noTls);
    options.broker.caFile = parser.value(caFile);
    options.broker.user = parser.value(user);
    options.broker.room = parser.value(room);
    // The room becomes one level of MQTT topics, where '/' separates levels and '+' and '#' are
    // wildcards.
    if (!room_topics::isTopicLevel(options.broker.room))
        return usage(QStringLiteral("A room name may not be empty nor hold '/', '+' or '#'."));
    options.watcherId = parser.value(watcherId);
    // Only a given id is checked. Without the option it stays empty and the service finds or makes
    // one, while an explicitly empty id is refused.
    if (parser.isSet(watcherId) && !room_topics::isTopicLevel(options.watcherId))
        return usage(QStringLiteral("A watcher id may not be empty nor hold '/', '+' or '#'."));
    // Must be settled before the broker list is read, which takes this port as an argument.
    // "--no-tls" alone gives 1883; "--no-tls --port 1900" gives 1900.
    options.broker.port = options.broker.tls ? 8883 : 1883;
    if (parser.isSet(port)) {
        const std::optional<int> value = number(parser.value(port), 1, 65535);
        if (!value) return usage(QStringLiteral("The port must be a number from 1 to 65535."));
        options.broker.port = *value;
    }
    QString badBroker;
    const std::optional<QList<BrokerAddress>> brokers =
        parseBrokerAddresses(parser.value(broker).split(QLatin1Char(',')), options.broker.port, &badBroker);
    // A missing list means an address that could not be read, named in badBroker; an empty list
    // means there was nothing to read. Each gets its own message.
    if (!brokers) return usage(QStringLiteral("Not a broker's address: ") + badBroker);
    if (brokers->isEmpty()) return usage(QStringLiteral("No broker is named."));
    setBrokerAddresses(options.broker, *brokers);
    if (parser.isSet(reconnectMs)) {
        const QStringList waits = parser.value(reconnectMs).split(QLatin1Char(','));
        // value() gives an empty string past the end of the list, so "500" alone leaves the second
        // number unset instead of reading out of range. The size check catches "500,800,900", and
        // the comparison refuses "500,200" but lets "500,500" through.
        const std::optional<int> first = number(waits.value(0), 1, 3'600'000);
        const std::optional<int> longest = number(waits.value(1), 1, 3'600'000);
        if (waits.size() != 2 || !first || !longest || *longest < *first)
            return usage(QStringLiteral("The reconnection waits must be FIRST,LONGEST in milliseconds."));
        options.broker.reconnectFirst = std::chrono::milliseconds(*first);
        options.broker.reconnectLongest = std::chrono::milliseconds(*longest);
    }
    // Checked even when --interval-ms is given, so "--interval 0 --interval-ms 50" is a usage
    // error. With valid values the milliseconds win, as they are stored later.
    const std::optional<int> seconds = number(parser.value(interval), 1, 86400);
    if (!seconds) return usage(QStringLiteral("The interval must be a number of seconds from 1 to 86400."));
    options.pollInterval = std::chrono::seconds(*seconds);
    if (parser.isSet(intervalMs)) {
        const std::optional<int> ms = number(parser.value(intervalMs), 10, 86'400'000);
        if (!ms) return usage(QStringLiteral("The interval must be a number of milliseconds from 10."));
        options.pollInterval = std::chrono::milliseconds(*ms);
    }
    if (parser.isSet(lastGoodRefreshMs)) {
        // Zero is accepted here, unlike for the polling interval. Without the option the default
        // from WatchOptions stays.
        const std::optional<int> ms = number(parser.value(lastGoodRefreshMs), 0, 86'400'000);
        if (!ms) return usage(QStringLiteral("The refresh must be a number of milliseconds."));
        options.lastGoodRefresh = std::chrono::milliseconds(*ms);
    }
    const std::optional<int> alive = number(parser.value(keepAlive), 5, 3600);
    if (!alive) return usage(QStringLiteral("The keep-alive must be a number of seconds from 5 to 3600."));
    options.broker.keepAlive = std::chrono::seconds(*alive);
    // The generic data location has no part named after the application, so the watcher's folder
    // name is added here. A folder given by the user is taken as it is, with nothing added.
    options.dataDir = parser.isSet(dataDir)
                          ? parser.value(dataDir)
                          : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                .filePath(QStringLiteral("nubrela-watch"));
    return parsed;
}

} // namespace nubrela
