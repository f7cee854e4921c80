#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace nubrela {

// The "is this screen still shown?" check that follows every wait of a screen's flow. A screen
// stops being shown the moment the navigator takes its page off the stack (back, replace, a new
// history), not when its state is destroyed: the page, and with it the state, stays until the
// exit transition has ended, and nothing the flow does in that time may reach the operator.
class StillShown {
public:
    explicit StillShown(QObject *state)
        : m_state(state) {}

    explicit operator bool() const { return m_state && !isClosed(m_state.data()); }

    // Only the navigators call this, as they take the state's page off the stack.
    static void markClosed(QObject *state) {
        if (state) state->setProperty(kClosedProperty, true);
    }
    static bool isClosed(const QObject *state) { return state->property(kClosedProperty).toBool(); }

private:
    static constexpr const char *kClosedProperty = "nubrelaScreenClosed";

    QPointer<QObject> m_state;
};

} // namespace nubrela
