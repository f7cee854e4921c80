#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace nubrela {

class LoginStartup;
class PreferencesStore;
class TrayIcon;

// The program's presence when its window is closed: whether closing keeps it running (the
// option is on and a tray can show it), the tray icon's look and tooltip from what the home
// screen last showed, and the login start entry that follows the option. One per run.
class TrayPresence : public QObject {
    Q_OBJECT
public:
    using Translate = std::function<QString(const QString &key)>;

    // tray and loginStartup are null where the platform has none; translate gives the texts of
    // the language in force, and retranslate() is called whenever that language changes.
    TrayPresence(PreferencesStore &preferences, TrayIcon *tray, LoginStartup *loginStartup,
                 Translate translate, QObject *parent = nullptr);

    bool trayAvailable() const;
    // The stored option "keep watching when the window is closed" (off when absent).
    bool keepWatching() const;
    // Shows the choice at once; a failed write is ignored like every preference of the screens.
    void setKeepWatching(bool on);
    bool closeKeepsRunning() const { return trayAvailable() && keepWatching(); }

    bool startAtLoginAvailable() const;
    bool startAtLogin() const;
    // False when the entry could not be written or removed.
    bool setStartAtLogin(bool on);

    // The window is hidden with the program still watching: a start goes straight to the home
    // screen and leaves the lock for when the window is opened.
    bool windowHidden() const { return m_windowHidden; }
    void setWindowHidden(bool hidden) { m_windowHidden = hidden; }

    // From the home screen at every redraw: what the icon and its tooltip tell.
    void setWatchState(int unreachableSystems, qint64 unreadAlerts);
    QString toolTip() const;
    bool needsAttention() const { return m_unreachable > 0 || m_unread > 0; }

    void retranslate() { refreshIcon(); }

Q_SIGNALS:
    void openRequested();
    void quitRequested();

private:
    void refreshIcon();

    PreferencesStore &m_preferences;
    TrayIcon *m_tray;
    LoginStartup *m_loginStartup;
    Translate m_translate;
    bool m_keepWatching = false;
    bool m_windowHidden = false;
    int m_unreachable = 0;
    qint64 m_unread = 0;
};

} // namespace nubrela
