/*
 * Reads a command line and one configuration record, runs a single check against the unit and
 * reports through one line on standard output and the exit status. Everything that can be refused
 * without the unit is settled first: options, operation name, pin or profile, then the record.
 * From these chooseTrust derives the trust, runOperation asks the unit under it, and
 * reportCertificate may replace the operation's line. Errors before the operation leave through
 * fail, so standard output stays free for the result.
 */
#include "tools/unit-check/certificate_report.h"
#include "tools/unit-check/check_operations.h"
#include "tools/unit-check/pin_text.h"
#include "tools/unit-check/unit_trust.h"

#include "app/models/json_text.h"
#include "app/models/version_text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>

#include <cstdio>
#include <variant>

namespace {

// The exit codes scripts test: the unit passed, it did not, or the tool could not ask it.
constexpr int kGood = 0;
constexpr int kNotGood = 1;
constexpr int kUsageError = 2;

// Returns the exit code as well as printing, so that main can leave with "return fail(...)" at
// each check.
int fail(const QString &message) {
    std::fprintf(stderr, "nubrela-unit-check: %s\n", qPrintable(message));
    return kUsageError;
}

QString description() {
    return QStringLiteral(
               "Runs one of Nubrela's checks against the unit a configuration record describes and "
               "prints its result on one line.\n"
               "OPERATION is one of: %1.\n"
               "Over HTTPS a certificate that the system's authorities do not verify is accepted only "
               "with the key of the pin (--pin, or the profile's pin with --profile), or with "
               "--trust-on-first-use; another key prints \"certificateChanged\", an unverified one "
               "without a pin \"certificateUnverified\", and nothing is sent to the unit.\n"
               "Exit status: 0 the unit passed (reachable, or \"ok\"), 1 it did not, 2 a wrong command "
               "line, or a record or a profile's pin that cannot be read.")
        .arg(nubrela::check::operationNames().join(QStringLiteral(", ")));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nubrela-unit-check"));
    QCoreApplication::setApplicationVersion(nubrela::builtVersionText());

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption pinOption(
        QStringLiteral("pin"),
        QStringLiteral("the SHA-256 of the unit's public key (SubjectPublicKeyInfo), as Nubrela pins it: "
                       "64 hexadecimal digits, bare or in pairs separated by colons"),
        QStringLiteral("SHA256"));
    const QCommandLineOption profileOption(
        QStringLiteral("profile"),
        QStringLiteral("check the key against the pin the profile NAME keeps for the record's id (\"\" for "
                       "the standard profile)"),
        QStringLiteral("NAME"));
    const QCommandLineOption firstUseOption(
        QStringLiteral("trust-on-first-use"),
        QStringLiteral("without a pin, accept a certificate that the system's authorities do not verify "
                       "and print its key and fingerprint on standard error"));
    parser.addOptions({pinOption, profileOption, firstUseOption});
    parser.addPositionalArgument(QStringLiteral("OPERATION"), QStringLiteral("the check to run"));
    parser.addPositionalArgument(QStringLiteral("CONFIG.json"),
                                 QStringLiteral("one configuration record; standard input when not given"),
                                 QStringLiteral("[CONFIG.json]"));
    // parse() only reports a bad option, where process() would end the program itself with status
    // 1, which scripts here read as a unit that did not pass. The price is that help and version
    // must be answered by hand below.
    if (!parser.parse(app.arguments())) return fail(parser.errorText() + u'\n' + parser.helpText());
    // Help and version come before the count of arguments, so "--help" alone succeeds without an
    // OPERATION.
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

    nubrela::check::TrustRequest trust;
    trust.trustOnFirstUse = parser.isSet(firstUseOption);
    if (parser.isSet(pinOption) && parser.isSet(profileOption))
        return fail(QStringLiteral("--pin and --profile each give the pin: give one of them"));
    // Only --pin excludes first use. With --profile both may be given: chooseTrust falls back to
    // first use when the profile's store was read and holds no pin for the unit.
    if (parser.isSet(pinOption) && trust.trustOnFirstUse)
        return fail(QStringLiteral("--trust-on-first-use is for a unit without a pin, and --pin gives one"));
    if (parser.isSet(pinOption)) {
        trust.pin = nubrela::check::keyDigestFromText(parser.value(pinOption));
        if (!trust.pin)
            return fail(QStringLiteral("the pin \"%1\" is not a SHA-256: 64 hexadecimal digits, bare or in "
                                       "pairs separated by colons")
                            .arg(parser.value(pinOption)));
    }
    if (parser.isSet(profileOption)) {
        const QString name = parser.value(profileOption);
        // An empty value is a real choice here, the standard profile; isSet above has already told
        // it from an option that was not given.
        if (name.isEmpty()) {
            trust.profile = nubrela::Profile::standard();
        } else {
            auto named = nubrela::Profile::named(name);
            // Profile::named gives either a profile or a text saying why the name is refused, so
            // the text must be ruled out before std::get takes the profile.
            if (const QString *why = std::get_if<QString>(&named)) return fail(*why);
            trust.profile = std::get<nubrela::Profile>(std::move(named));
        }
    }

    QFile input;
    if (args.size() == 2) {
        input.setFileName(args.at(1));
        if (!input.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(args.at(1), input.errorString()));
    } else if (!input.open(stdin, QIODevice::ReadOnly)) {
        return fail(QStringLiteral("cannot read standard input"));
    }
    // Asks for one byte more than the limit: with a limit of 1000 bytes, an input of 5000 arrives
    // as 1001. parseJson then sees that it is over the limit it was given, instead of a text cut
    // to a size that fits.
    const auto json = nubrela::parseJson(input.read(nubrela::JsonLimits::received().maxBytes + 1),
                                         nubrela::JsonLimits::received());
    if (!json) return fail(QStringLiteral("the configuration is not JSON text"));
    QString why;
    const auto config = nubrela::Configuration::fromJson(*json, &why);
    if (!config) return fail(QStringLiteral("the configuration is rejected: %1").arg(why));
    // A record without an id gets a new one, for which no profile holds a pin.
    if (trust.profile && !json->contains("id"))
        return fail(QStringLiteral("--profile needs the record's id, as in the profile's list"));
    // Only an explicit pin insists on HTTPS. A profile with a plain HTTP record goes on, because
    // chooseTrust then leaves the secure store alone.
    if (trust.pin && !config->useHttps())
        return fail(QStringLiteral("--pin checks a certificate, and the record does not use HTTPS"));

    // waitFor blocks until the coroutine is done while events are still processed, which needs the
    // QCoreApplication made at the top of main.
    const nubrela::check::ChosenTrust chosen = QCoro::waitFor(nubrela::check::chooseTrust(trust, *config));
    if (!chosen.error.isEmpty()) return fail(chosen.error);
    // The operation may finish before any event loop would run (an address that does not parse).
    const nubrela::check::OperationOutcome outcome =
        QCoro::waitFor(nubrela::check::runOperation(operation, *config, chosen.trust));
    // The report must get the same trust that the operation ran with, since it explains the
    // certificate's check in the light of it.
    const nubrela::check::CertificateReport report =
        nubrela::check::reportCertificate(chosen.trust, outcome.certificate);
    std::fprintf(stderr, "%s", report.note.toUtf8().constData());
    std::printf("%s\n", report.refusal.value_or(outcome.line).toUtf8().constData());
    // A refusal fails the run even when the operation calls itself good: "fetch-alerts" sets good
    // whatever came back, so without the second test a refused certificate would exit with 0.
    return outcome.good && !report.refusal ? kGood : kNotGood;
}
