#pragma once

#include "app/platform/login_startup.h"

#include <QString>

namespace nubrela {

// The freedesktop autostart entry: `nubrela.desktop` in $XDG_CONFIG_HOME/autostart (by default
// ~/.config/autostart), started by every freedesktop-style desktop at login.
class XdgAutostart final : public LoginStartup {
public:
    // The command-line option the entry adds to start in the tray without a window.
    static constexpr const char *startHiddenOption = "--hidden";

    // `program` is the program the entry starts: the one running, unless told otherwise.
    explicit XdgAutostart(QString folder = defaultFolder(), QString program = runningProgram());

    static QString defaultFolder();
    static QString runningProgram();

    QString entryPath() const;
    bool isEnabled() const override;
    bool enable(bool startHidden) override;
    bool disable() override;

    // The entry's text: the program quoted as desktop entries require, so spaces or quotes in its
    // path cannot change the command.
    static QString entryText(const QString &program, bool startHidden);

private:
    QString m_folder;
    QString m_program;
};

} // namespace nubrela
