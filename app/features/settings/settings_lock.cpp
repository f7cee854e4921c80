// The lock rows: biometric login and the access PIN.
#include "app/features/settings/settings_screen_state.h"
#include "app/models/log_categories.h"
#include "app/platform/biometric_authenticator.h"
#include "app/platform/store_keys.h"
#include "app/providers/pin_provider.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"

namespace nubrela {

namespace {

constexpr int pinLength = 6;

// Compares with '0' to '9' directly, so digits of other scripts, which QChar::isDigit() would
// accept, are refused. "12345" fails on its length and "12 456" on the space.
bool isSixDigitPin(const QString &text) {
    if (text.size() != pinLength) return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace

bool SettingsScreenState::hasPin() const {
    return m_ctx.services.pins().hasPin();
}

// Switching off needs no proof and is stored at once. Switching on sets the field and writes the
// preference only after the device check and the recognition have both succeeded, so leaving at an
// earlier step keeps the login off.
QCoro::Task<> SettingsScreenState::biometricLoginSwitched(bool on) {
    if (!m_biometricAvailable) {
        redraw();
        co_return;
    }
    if (!on) {
        m_biometricLoginEnabled = false;
        redraw();
        writeBool(store_keys::biometricLoginEnabled, false);
        co_return;
    }
    // Off until the user has been recognised.
    redraw();
    // Made before the first co_await: the screen may be gone when the coroutine resumes, so self
    // is tested after each wait before a member is touched.
    const StillShown self(this);
    const bool available = co_await isBiometricAvailable();
    if (!self) co_return;
    if (!available) {
        notice(QStringLiteral("biometric_unavailable"));
        co_return;
    }
    bool authenticated = false;
    try {
        authenticated = co_await m_authenticator.authenticate(
            m_ctx.services.tr(QStringLiteral("biometric_enable_reason")), {});
    } catch (...) {
        // An exception counts as not recognised and ends in the same notice as a refusal.
        qCWarning(lcScreens).noquote() << "fingerprint login failed:" << currentExceptionText();
        authenticated = false;
    }
    if (!self) co_return;
    if (!authenticated) {
        notice(QStringLiteral("biometric_auth_failed"));
        co_return;
    }
    m_biometricLoginEnabled = true;
    redraw();
    writeBool(store_keys::biometricLoginEnabled, true);
}

QCoro::Task<> SettingsScreenState::accessPinSwitched(bool on) {
    PinProvider &pins = m_ctx.services.pins();
    if (!on) {
        // No redraw here: the constructor ties PinProvider::changed to redraw().
        pins.removePin();
        co_return;
    }
    // The switch follows the stored PIN, so it shows off until one has been stored.
    redraw();
    const StillShown self(this);
    const std::optional<QString> entered = co_await showSetPinDialog();
    if (!self) co_return;
    // A cancelled dialog gives nullopt and is treated like a malformed PIN: nothing is stored, and
    // the redraw puts the switch back to what hasPin() says.
    if (!entered || !isSixDigitPin(*entered)) {
        redraw();
        co_return;
    }
    pins.setPin(*entered);
}

QCoro::Task<std::optional<QString>> SettingsScreenState::showSetPinDialog() {
    Services &services = m_ctx.services;
    co_return co_await m_ctx.dialogs.setPin(services.tr(QStringLiteral("set_pin")),
                                            services.tr(QStringLiteral("save")),
                                            services.tr(QStringLiteral("cancel")));
}

} // namespace nubrela
