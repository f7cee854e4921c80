/*
 * Turns Enter into Space for the focused plain button by filtering the key events of one window. A
 * press that qualifies is swallowed and sent again to the same window as a Space press, and
 * m_enterHeld remembers it so that the matching release is converted too. The Space events pass
 * through this same filter, which lets them by because they are not Enter.
 */
#include "app/features/common/enter_presses_buttons.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace nubrela {

namespace {

bool isEnter(const QKeyEvent &key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

EnterPressesButtons::EnterPressesButtons(QObject *parent)
    : QObject(parent) {}

void EnterPressesButtons::setWindow(QObject *object) {
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (m_window == window) return;
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    // An Enter pressed in the former window must not have its release turned into a Space release
    // in the new one.
    m_enterHeld = false;
    if (m_window) m_window->installEventFilter(this);
    Q_EMIT windowChanged();
}

bool EnterPressesButtons::focusIsOnPlainButton() const {
    const QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    // The controls' button base class is private to Qt; its name is what it publishes.
    return focused && focused->isEnabled() && focused->inherits("QQuickAbstractButton") &&
           !focused->property("checkable").toBool();
}

void EnterPressesButtons::sendSpace(QEvent::Type type, Qt::KeyboardModifiers modifiers) {
    QKeyEvent space(type, Qt::Key_Space, modifiers, QStringLiteral(" "));
    QCoreApplication::sendEvent(m_window, &space);
}

bool EnterPressesButtons::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window) return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!isEnter(*key)) return false;
    if (event->type() == QEvent::KeyPress) {
        // A repeat follows the fate of its first press: swallowed if that one became Space,
        // otherwise left to the focused item.
        if (key->isAutoRepeat()) return m_enterHeld; // one press, however long the key is held
        if (!focusIsOnPlainButton()) return false;
        m_enterHeld = true;
        sendSpace(QEvent::KeyPress, key->modifiers());
        return true;
    }
    // With no converted press pending the release goes through untouched. A release that belongs
    // to auto-repeat is swallowed without ending the hold, so only the real one sends the Space
    // release.
    if (!m_enterHeld || key->isAutoRepeat()) return m_enterHeld;
    m_enterHeld = false;
    sendSpace(QEvent::KeyRelease, key->modifiers());
    return true;
}

} // namespace nubrela
