#include "app/platform/xdg_autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace nubrela {
namespace {

// A quoted argument of a desktop entry's Exec key, in two layers as the entry format reads it back:
// inside double quotes the characters `"`, `` ` ``, `$` and `\` take a backslash; then the value is
// escaped as every string of an entry is (`\\`, `\n`, `\t`, `\r`), so a newline cannot end the
// line. Nullopt for a character an entry cannot carry: a control character, and `%`, which the
// format writes `%%` but which GLib's desktops look up unexpanded, so they never find the program.
std::optional<QString> quotedExecArgument(const QString &argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    QString escaped;
    for (const QChar c : quoted) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'%' || c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            return std::nullopt;
        else
            escaped += c;
    }
    return u'"' + escaped + u'"';
}

} // namespace

XdgAutostart::XdgAutostart(QString folder, QString program, QString profileName)
    : m_folder(std::move(folder))
    , m_program(std::move(program))
    , m_profileName(std::move(profileName)) {}

QString XdgAutostart::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString XdgAutostart::runningProgram() {
    return QCoreApplication::applicationFilePath();
}

QString XdgAutostart::entryPath() const {
    const QString name = m_profileName.isEmpty() ? QStringLiteral("nubrela.desktop")
                                                 : QStringLiteral("nubrela-%1.desktop").arg(m_profileName);
    return QDir(m_folder).filePath(name);
}

bool XdgAutostart::isEnabled() const {
    return QFile::exists(entryPath());
}

std::optional<QString> XdgAutostart::entryText(const QString &program, bool startHidden,
                                               const QString &profileName) {
    const std::optional<QString> quotedProgram = quotedExecArgument(program);
    if (!quotedProgram) return std::nullopt;
    QString exec = *quotedProgram;
    // A profile name is letters, digits, '-' and '_': it needs no quoting.
    if (!profileName.isEmpty()) exec += QStringLiteral(" --profile ") + profileName;
    if (startHidden) exec += u' ' + QString::fromLatin1(startHiddenOption);
    const QString name =
        profileName.isEmpty() ? QStringLiteral("Nubrela") : QStringLiteral("Nubrela (%1)").arg(profileName);
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "Icon=nubrela\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(name, exec);
}

bool XdgAutostart::enable(bool startHidden) {
    const std::optional<QString> text = entryText(m_program, startHidden, m_profileName);
    if (m_program.isEmpty() || !text || !QDir().mkpath(m_folder)) return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text->toUtf8());
    return file.commit();
}

bool XdgAutostart::disable() {
    if (!QFile::exists(entryPath())) return true;
    return QFile::remove(entryPath());
}

} // namespace nubrela
