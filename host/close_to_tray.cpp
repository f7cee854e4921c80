/*
 * Filters the events of one window: while the keep-running callback says yes, a close request is
 * ignored and the hide callback runs instead; everything else goes on to its normal handling.
 */
#include "host/close_to_tray.h"

#include <QEvent>

namespace nubrela::host {

CloseToTray::CloseToTray(QQuickWindow *window, std::function<bool()> keepsRunning, std::function<void()> hide,
                         QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_keepsRunning(std::move(keepsRunning))
    , m_hide(std::move(hide)) {
    window->installEventFilter(this);
}

bool CloseToTray::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window || event->type() != QEvent::Close || !m_keepsRunning()) return false;
    event->ignore();
    m_hide();
    return true;
}

} // namespace nubrela::host
