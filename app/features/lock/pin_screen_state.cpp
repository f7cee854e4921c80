/*
 * Collects keypad input into an entry and, at the sixth digit, has the PIN provider check it. A
 * wrong entry is emptied and the view told to shake; a right one replaces the screen with the home
 * screen, passing along the auto-direct lookup's result.
 */
#include "app/features/lock/pin_screen_state.h"

#include "app/features/lock/auto_direct_lookup.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/pin_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"

namespace nubrela {

namespace {
// Compares with ASCII digits, so "12" and digits of other scripts are refused.
bool isDigitKey(const QString &key) {
    return key.size() == 1 && key.at(0) >= u'0' && key.at(0) <= u'9';
}
} // namespace

PinScreenState::PinScreenState(ScreenContext &context, QObject *parent)
    : QObject(parent)
    , m_ctx(context) {}

int PinScreenState::shakeDurationMs() const {
    return int(m_ctx.services.durations().shakeDuration.count());
}

void PinScreenState::onKeyTap(const QString &key) {
    if (key == u"back") {
        // Back on an empty entry leaves the error line standing, whereas clear removes it.
        if (m_enteredPin.isEmpty()) return;
        m_enteredPin.chop(1);
        m_pinWrong = false;
    } else if (key == u"clear") {
        m_enteredPin.clear();
        m_pinWrong = false;
    } else if (isDigitKey(key)) {
        if (m_enteredPin.size() >= kPinLength) return;
        m_enteredPin.append(key);
        m_pinWrong = false;
    } else {
        return;
    }
    Q_EMIT changed();
    // Checked only after a digit: with five entered, the next one makes six and starts the check.
    if (isDigitKey(key) && m_enteredPin.size() == kPinLength) tryUnlock();
}

void PinScreenState::tryUnlock() {
    if (m_enteredPin.size() != kPinLength) return;
    if (!m_ctx.services.pins().checkPin(m_enteredPin)) {
        m_enteredPin.clear();
        m_pinWrong = true;
        Q_EMIT changed();
        Q_EMIT shakeRequested();
        return;
    }
    m_enteredPin.clear(); // the digits are not kept once they have done their job
    std::optional<Configuration> autoDirect = autoDirectConfiguration(
        m_ctx.services.preferences(), m_ctx.services.configurations().configurations());
    // Replacing ends this screen; nothing touches the state afterwards.
    m_ctx.screens.replace(QStringLiteral("HomeScreen"), ScreenArgs{std::move(autoDirect)});
}

} // namespace nubrela
