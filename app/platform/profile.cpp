/*
 * Settles which profile the program runs under and derives the names its data is kept under.
 * Arguments come before the environment's value, and a name from either passes the same check, so
 * a bad one gives a reason instead of falling back to the standard profile.
 */
#include "app/platform/profile.h"

#include <QCoreApplication>

#include <algorithm>

namespace nubrela {

namespace {

const QString kBaseName = QStringLiteral("Nubrela");
const QString kOption = QStringLiteral("--profile");

// ASCII ranges on purpose: QChar's own letter test would also let in letters such as "é".
bool isNameCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
}

} // namespace

std::variant<Profile, QString> Profile::named(const QString &name) {
    if (name.isEmpty()) return QStringLiteral("the profile needs a name");
    // A name of 40 characters passes, one of 41 is refused.
    if (name.size() > longestName)
        return QStringLiteral("the profile name is longer than %1 characters").arg(longestName);
    if (!std::all_of(name.begin(), name.end(), isNameCharacter))
        return QStringLiteral("the profile name \"%1\" may hold only letters, digits, '-' and '_'").arg(name);
    return Profile(name);
}

std::variant<Profile, QString> Profile::fromArguments(const QStringList &arguments,
                                                      const QString &environmentValue) {
    // Starts after the program's own name, and the first --profile found decides.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == kOption) {
            if (i + 1 >= arguments.size()) return QStringLiteral("--profile needs a name");
            return named(arguments.at(i + 1));
        }
        // Skips the option's 9 characters and the equals sign: "--profile=demo" gives "demo". A
        // bare "--profile=" gives an empty name, which is refused.
        if (argument.startsWith(kOption + QLatin1Char('='))) return named(argument.mid(kOption.size() + 1));
    }
    if (!environmentValue.isEmpty()) return named(environmentValue);
    return standard();
}

QString Profile::organisationName() const {
    return isStandard() ? kBaseName : kBaseName + QLatin1Char('-') + m_name;
}

QString Profile::secureStoreServiceName() const {
    return organisationName();
}

void Profile::applyToApplication() const {
    // Just the organisation differs between profiles; the application name is the same for all.
    QCoreApplication::setOrganizationName(organisationName());
    QCoreApplication::setApplicationName(kBaseName);
}

} // namespace nubrela
