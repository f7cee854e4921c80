#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace nubrela {

// A profile is a whole separate set of the operator's data: its own preferences folder, its own
// browser profiles and its own secure-store service name, so a training or demo list never
// touches the operator's own. The standard profile has no name and keeps the data where it has
// always been.
class Profile {
public:
    // Read when the command line names no profile.
    static constexpr const char *environmentVariable = "NUBRELA_PROFILE";
    static constexpr int longestName = 40;

    static Profile standard() { return Profile(); }
    // A name is letters, digits, '-' and '_' only, as it becomes part of folder and service
    // names; anything else is refused with the reason.
    static std::variant<Profile, QString> named(const QString &name);
    // "--profile NAME" or "--profile=NAME" among the program's arguments (the first is the
    // program), else the environment's value when not empty, else the standard profile. Other
    // arguments are left alone: they belong to Qt and the browser engine.
    static std::variant<Profile, QString> fromArguments(const QStringList &arguments,
                                                        const QString &environmentValue);

    bool isStandard() const { return m_name.isEmpty(); }
    QString name() const { return m_name; }
    // The organisation name the per-user folders are named after: "Nubrela", or "Nubrela-NAME".
    QString organisationName() const;
    // The secure store's service name, of the same form.
    QString secureStoreServiceName() const;
    // Points the application's standard per-user folders (those QStandardPaths names after the
    // organisation and the application) at this profile; made once at start, before any store
    // is opened.
    void applyToApplication() const;

    friend bool operator==(const Profile &, const Profile &) = default;

private:
    Profile() = default;
    explicit Profile(QString name)
        : m_name(std::move(name)) {}

    QString m_name;
};

} // namespace nubrela
