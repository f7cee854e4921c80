// Trusting a unit's new certificate again from the home screen, behind the operator's identity.
#include "app/features/home/home_screen_state.h"

#include "app/models/log_categories.h"
#include "app/platform/biometric_authenticator.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/pin_provider.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"

namespace nubrela {

// Both arguments are taken by value, so the coroutine holds its own copies while it waits. True
// makes openConfiguration run its check again, now against the new pin. False has several causes:
// the operator kept the old certificate, the identity was not confirmed, or the screen went away,
// even after the pin was stored.
QCoro::Task<bool> HomeScreenState::offerNewCertificate(Configuration config, PresentedCertificate presented) {
    const StillShown self(this);
    Services &services = m_ctx.services;
    CertificatePins &pins = services.configurations().certificatePins();
    const std::optional<CertificatePin> old = co_await pins.pinOf(config);
    if (!self) co_return false;
    // A dash stands in when no pin is stored. The four texts go in with one arg call, which
    // replaces in a single pass, so a "%1" inside the certificate's subject stays plain text.
    const QString text = services.tr(QStringLiteral("certificate_changed_message"))
                             .arg(cardAddress(config),
                                  old ? colonHex(old->certificate.fingerprintSha256) : QStringLiteral("-"),
                                  colonHex(presented.fingerprintSha256), presented.subject);
    const bool trustNew =
        co_await m_ctx.dialogs.confirm(services.tr(QStringLiteral("certificate_changed_title")), text,
                                       services.tr(QStringLiteral("trust_new_certificate")),
                                       services.tr(QStringLiteral("keep_old_certificate")));
    if (!self || !trustNew) co_return false;
    const bool confirmed = co_await confirmOperatorIdentity();
    if (!self) co_return false;
    // Only a failed identity gets a notice: choosing to keep the old certificate has already ended
    // the flow silently above.
    if (!confirmed) {
        m_ctx.dialogs.notice(services.tr(QStringLiteral("certificate_retrust_refused")),
                             services.durations().noticeDuration);
        co_return false;
    }
    // The operator has decided: the new pin is kept even if the screen closes meanwhile.
    co_await pins.pin(config, presented);
    // The monitor is a member of the screen, so it may be touched only while the screen exists.
    if (!self) co_return false;
    m_monitor.forgetConfiguration(config.id());
    co_return true;
}

// Asks for the fingerprint first when it is enabled, then falls back to the PIN. With no PIN set,
// the answer is true if biometric login is off and false if it is on but did not recognise the
// operator.
QCoro::Task<bool> HomeScreenState::confirmOperatorIdentity() {
    const StillShown self(this);
    Services &services = m_ctx.services;
    const bool biometric = services.preferences().readBool(store_keys::biometricLoginEnabled).value_or(false);
    if (biometric) {
        bool recognised = false;
        // An exception counts as not recognised: it is logged and the PIN is tried next.
        try {
            recognised = co_await services.platform().biometric.authenticate(
                services.tr(QStringLiteral("certificate_retrust_reason")), {});
        } catch (...) {
            qCWarning(lcScreens).noquote() << "fingerprint login failed:" << currentExceptionText();
        }
        if (!self) co_return false;
        if (recognised) co_return true;
    }
    PinProvider &pin = services.pins();
    // A biometric login that did not recognise the operator is not passed over for want of a PIN.
    if (!pin.hasPin()) co_return !biometric;
    const std::optional<QString> entered = co_await m_ctx.dialogs.setPin(
        services.tr(QStringLiteral("certificate_retrust_pin")), services.tr(QStringLiteral("ok")),
        services.tr(QStringLiteral("cancel")));
    if (!self) co_return false;
    // Without an entry the result is false and checkPin is not called.
    co_return entered &&pin.checkPin(*entered);
}

} // namespace nubrela
