/*
 * Command-line front end that runs one named check against the unit in a configuration record.
 * Arguments are parsed first, then the record is read from a file or standard input, parsed as
 * JSON and turned into a Configuration. A failure in any of these stages goes through fail and
 * ends with code 2. Once the operation has run, its outcome chooses between 0 and 1.
 */
#include "tools/unit-check/check_operations.h"

#include "app/models/json_text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>

#include <cstdio>

namespace {

// The exit codes scripts test: the unit passed, it did not, or the tool could not ask it.
constexpr int kGood = 0;
constexpr int kNotGood = 1;
constexpr int kUsageError = 2;

// Returns the exit code so that main can report and leave in one statement; the message goes to
// stderr, which keeps stdout for the result line.
int fail(const QString &message) {
    std::fprintf(stderr, "nubrela-unit-check: %s\n", qPrintable(message));
    return kUsageError;
}

QString description() {
    return QStringLiteral(
               "Runs one of Nubrela's checks against the unit a configuration record describes and "
               "prints its result on one line.\n"
               "OPERATION is one of: %1.\n"
               "Exit status: 0 the unit passed (reachable, or \"ok\"), 1 it did not, 2 a wrong command "
               "line or a record that cannot be read.")
        .arg(nubrela::check::operationNames().join(QStringLiteral(", ")));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nubrela-unit-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NUBRELA_VERSION_TEXT));

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("OPERATION"), QStringLiteral("the check to run"));
    parser.addPositionalArgument(QStringLiteral("CONFIG.json"),
                                 QStringLiteral("one configuration record; standard input when not given"),
                                 QStringLiteral("[CONFIG.json]"));
    // parse() leaves errors and the help and version options to this code. process() would exit by
    // itself with status 1 on a bad option, which scripts here read as a unit that did not pass.
    if (!parser.parse(app.arguments())) return fail(parser.errorText() + u'\n' + parser.helpText());
    // Answered before the positional arguments are counted, so --help works without OPERATION.
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(parser.helpText()));
        return kGood;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return kGood;
    }
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty() || args.size() > 2) return fail(parser.helpText());
    const QString &operation = args.at(0);
    if (!nubrela::check::isOperationName(operation))
        return fail(QStringLiteral("unknown operation \"%1\"\n").arg(operation) + parser.helpText());

    QFile input;
    if (args.size() == 2) {
        input.setFileName(args.at(1));
        if (!input.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(args.at(1), input.errorString()));
    } else if (!input.open(stdin, QIODevice::ReadOnly)) {
        return fail(QStringLiteral("cannot read standard input"));
    }
    // Reads one byte past the limit: an oversized record then reaches parseJson still too long,
    // instead of being cut to a length that looks allowed.
    const auto json = nubrela::parseJson(input.read(nubrela::JsonLimits::received().maxBytes + 1),
                                         nubrela::JsonLimits::received());
    if (!json) return fail(QStringLiteral("the configuration is not JSON text"));
    QString why;
    const auto config = nubrela::Configuration::fromJson(*json, &why);
    if (!config) return fail(QStringLiteral("the configuration is rejected: %1").arg(why));

    // The operation may finish before any event loop would run (an address that does not parse).
    const nubrela::check::OperationOutcome outcome =
        QCoro::waitFor(nubrela::check::runOperation(operation, *config));
    // The line is written as UTF-8 whatever the locale.
    std::printf("%s\n", outcome.line.toUtf8().constData());
    return outcome.good ? kGood : kNotGood;
}
