#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

namespace nubrela {

// Enter (and the keypad's Enter) presses the button that has the keyboard focus in the window, as
// Space does: the toolkit's buttons take Space only, and an operator at a desk presses Enter. A
// switch or a check box keeps Space alone, so Enter never flips a setting by surprise.
class EnterPressesButtons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The window whose keys it watches (a QQuickWindow; the QML tools know it as a plain object).
    Q_PROPERTY(QObject *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    explicit EnterPressesButtons(QObject *parent = nullptr);

    QObject *window() const { return m_window; }
    void setWindow(QObject *window);

Q_SIGNALS:
    void windowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool focusIsOnPlainButton() const;
    void sendSpace(QEvent::Type type, Qt::KeyboardModifiers modifiers);

    QPointer<QQuickWindow> m_window;
    // The Enter whose press became a Space press: its release is a Space release, wherever the
    // focus went meanwhile, so no button stays down.
    bool m_enterHeld = false;
};

} // namespace nubrela
