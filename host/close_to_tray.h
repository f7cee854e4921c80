#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>

namespace nubrela::host {

// Turns the window's close into `hide` while the program keeps watching from the tray; when it
// does not, the close goes through and ends the program as before.
class CloseToTray : public QObject {
    Q_OBJECT
public:
    CloseToTray(QQuickWindow *window, std::function<bool()> keepsRunning, std::function<void()> hide,
                QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> m_window;
    std::function<bool()> m_keepsRunning;
    std::function<void()> m_hide;
};

} // namespace nubrela::host
