#include "app/platform/xdg_autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace nubrela {
namespace {

// A quoted argument of a desktop entry's Exec key: inside double quotes, the characters `"`, `` ` ``,
// `$` and `\` take a backslash; the entry format then doubles every backslash once more, and a
// literal `%` is written `%%`.
QString quotedExecArgument(const QString &argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

} // namespace

XdgAutostart::XdgAutostart(QString folder, QString program)
    : m_folder(std::move(folder))
    , m_program(std::move(program)) {}

QString XdgAutostart::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString XdgAutostart::runningProgram() {
    return QCoreApplication::applicationFilePath();
}

QString XdgAutostart::entryPath() const {
    return QDir(m_folder).filePath(QStringLiteral("nubrela.desktop"));
}

bool XdgAutostart::isEnabled() const {
    return QFile::exists(entryPath());
}

QString XdgAutostart::entryText(const QString &program, bool startHidden) {
    QString exec = quotedExecArgument(program);
    if (startHidden) exec += u' ' + QString::fromLatin1(startHiddenOption);
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Nubrela\n"
                          "Exec=%1\n"
                          "Icon=nubrela\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec);
}

bool XdgAutostart::enable(bool startHidden) {
    if (m_program.isEmpty() || !QDir().mkpath(m_folder)) return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(entryText(m_program, startHidden).toUtf8());
    return file.commit();
}

bool XdgAutostart::disable() {
    if (!QFile::exists(entryPath())) return true;
    return QFile::remove(entryPath());
}

} // namespace nubrela
