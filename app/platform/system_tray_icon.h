#pragma once

#include "app/platform/tray_icon.h"

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace nubrela {

// The toolkit's tray icon. On Linux it speaks StatusNotifierItem (with its menu over
// com.canonical.dbusmenu) whenever a StatusNotifierWatcher with a host is on the session bus,
// which is checked once, when the program starts. It needs the widget application object; under
// any other it is never available.
class SystemTrayIcon final : public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject *parent = nullptr);
    ~SystemTrayIcon() override;

    bool isAvailable() const override;
    void show(Look look, const QString &toolTip, const QString &openText, const QString &quitText) override;
    void hide() override;

private:
    void makeIcon();

    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr;
    QAction *m_open = nullptr;
    QAction *m_quit = nullptr;
};

} // namespace nubrela
