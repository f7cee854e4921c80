#pragma once

#include "app/platform/login_startup.h"

#include <QString>

#include <optional>

namespace nubrela {

// The freedesktop autostart entry of one profile: `nubrela.desktop` for the standard profile,
// `nubrela-NAME.desktop` for the profile NAME, in $XDG_CONFIG_HOME/autostart (by default
// ~/.config/autostart), started by every freedesktop-style desktop at login. Each profile sees and
// changes its own entry only, and its entry starts that profile.
class XdgAutostart final : public LoginStartup {
public:
    // The command-line option the entry adds to start in the tray without a window.
    static constexpr const char *startHiddenOption = "--hidden";

    // `program` is the program the entry starts: the one running, unless told otherwise. An empty
    // `profileName` is the standard profile.
    explicit XdgAutostart(QString folder = defaultFolder(), QString program = runningProgram(),
                          QString profileName = {});

    static QString defaultFolder();
    static QString runningProgram();

    QString entryPath() const;
    bool isEnabled() const override;
    bool enable(bool startHidden) override;
    bool disable() override;

    // The entry's text: the program quoted as desktop entries require, so spaces, quotes or a
    // newline in its path cannot change the command nor add a key; nullopt for a path holding a
    // character no entry can carry to a desktop (`%`, a control character other than newline, tab
    // and return).
    static std::optional<QString> entryText(const QString &program, bool startHidden,
                                            const QString &profileName = {});

private:
    QString m_folder;
    QString m_program;
    QString m_profileName;
};

} // namespace nubrela
