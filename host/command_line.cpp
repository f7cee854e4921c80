/*
 * Turns the argument list into either a RunRequest for main to start with or an ImmediateExit to
 * print and return. Toolkit options are registered so that parsing accepts them, but their values
 * are not used here. Parse errors, repeated options and stray arguments are checked first, then
 * help and version, and the profile name last, so a bad $NUBRELA_PROFILE cannot keep help from
 * being shown.
 */
#include "host/command_line.h"

#include <QCommandLineParser>

namespace nubrela::host {

namespace {

// Differs from the 1 that main returns when the window cannot load or the profile runs elsewhere.
constexpr int kUsageError = 2;

// Options the Qt application object reads itself, left for it: with a value, and without.
const QStringList kToolkitValueOptions{QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
                                       QStringLiteral("platformtheme"), QStringLiteral("plugin"),
                                       QStringLiteral("qmljsdebugger"), QStringLiteral("style"),
                                       QStringLiteral("stylesheet"),    QStringLiteral("qwindowgeometry"),
                                       QStringLiteral("qwindowicon"),   QStringLiteral("qwindowtitle"),
                                       QStringLiteral("display"),       QStringLiteral("session")};
const QStringList kToolkitFlags{QStringLiteral("reverse"), QStringLiteral("nograb"), QStringLiteral("dograb"),
                                QStringLiteral("sync")};
const QString kEngineArguments = QStringLiteral("--webEngineArgs");
const QString kProgramName = QStringLiteral("nubrela");

// The parser names the program from the application object, which does not exist yet here, and
// writes a placeholder in its stead.
QString helpTextOf(const QCommandLineParser &parser) {
    return parser.helpText().replace(QStringLiteral("<executable_name>"), kProgramName);
}

ImmediateExit usageError(const QString &why) {
    // The two-argument arg() fills both places in one pass, so a '%1' typed by the operator and
    // quoted in `why` is printed as it stands.
    return ImmediateExit{kUsageError, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(kProgramName, why),
                         true};
}

} // namespace

std::variant<RunRequest, ImmediateExit>
readCommandLine(const QStringList &arguments, const QString &environmentProfile, const QString &version) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Watches over remote control units."));
    // Makes "-platform" one long name, as Qt's own options are often written, instead of a run of
    // short options beginning with 'p'.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption versionOption(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Shows the version and ends."));
    const QCommandLineOption profileOption(
        QStringLiteral("profile"),
        QStringLiteral(
            "Uses the profile NAME: its own preferences, browser data and secure-store entries "
            "(letters, digits, '-' and '_'). Without it, $NUBRELA_PROFILE or the standard profile."),
        QStringLiteral("NAME"));
    const QCommandLineOption hidden(
        QStringLiteral("hidden"),
        QStringLiteral(
            "Starts in the tray without a window when keeping watch with the window closed is on."));
    parser.addOptions({help, versionOption, profileOption, hidden});
    for (const QString &name : kToolkitValueOptions) {
        // The value name makes the parser take the next argument along: in "-platform offscreen",
        // "offscreen" would otherwise count as a stray argument and be refused below.
        QCommandLineOption option(name, QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString &name : kToolkitFlags) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // The index is -1 without the marker. For "nubrela --hidden --webEngineArgs --foo" it is 2, so
    // only the first two arguments are parsed and "--foo" cannot fail as unknown.
    const qsizetype engineStart = arguments.indexOf(kEngineArguments);
    const QStringList ours = engineStart < 0 ? arguments : arguments.mid(0, engineStart);
    if (!parser.parse(ours)) return usageError(parser.errorText());
    // A name is listed once per occurrence, so "--profile a --profile b" yields "profile" twice
    // and is refused instead of the last value winning.
    const QStringList given = parser.optionNames();
    for (const QString &name : given)
        if (given.count(name) > 1)
            return usageError(QStringLiteral("the option '%1' is given twice").arg(name));
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    if (parser.isSet(help)) return ImmediateExit{0, helpTextOf(parser), false};
    if (parser.isSet(versionOption))
        return ImmediateExit{0, QStringLiteral("%1 %2\n").arg(kProgramName, version), false};

    const QString name = parser.isSet(profileOption) ? parser.value(profileOption) : environmentProfile;
    RunRequest request;
    request.startHidden = parser.isSet(hidden);
    // An empty name from the environment means the standard profile, while an explicit but empty
    // --profile still goes to Profile::named().
    if (name.isEmpty() && !parser.isSet(profileOption)) return request;
    std::variant<Profile, QString> profile = Profile::named(name);
    if (const QString *why = std::get_if<QString>(&profile)) return usageError(*why);
    request.profile = std::get<Profile>(profile);
    return request;
}

} // namespace nubrela::host
