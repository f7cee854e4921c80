#pragma once

#include <QObject>
#include <QString>

namespace nubrela {

class Services;
class TrayIcon;

// The program's presence when its window is closed: whether closing keeps it running (the
// option is on and a tray can show it), the tray icon's look and tooltip from what the home
// screen last showed, and the login start entry that follows the option. One per run.
class TrayPresence : public QObject {
    Q_OBJECT
public:
    explicit TrayPresence(Services &services, QObject *parent = nullptr);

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

signals:
    void openRequested();
    void quitRequested();

private:
    void refreshIcon();

    Services &m_services;
    TrayIcon *m_tray;
    bool m_keepWatching = false;
    bool m_windowHidden = false;
    int m_unreachable = 0;
    qint64 m_unread = 0;
};

} // namespace nubrela
