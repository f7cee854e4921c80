#pragma once

#include "app/platform/biometric_authenticator.h"

#include <QDBusConnection>
#include <QPointer>

#include <chrono>

namespace nubrela {

namespace fprintd {
class VerifyAttempt;
}

// The Linux fingerprint service (fprintd) on the system bus. Without the service, a reader or an
// enrolled finger of the current user, the device counts as not supported. fprintd shows nothing
// itself: the caller shows the reason, and hears from onPrompt what the reader asks for.
class FprintdAuthenticator final : public BiometricAuthenticator {
public:
    // A finger that does not match may try again, as at the system's own login, this many times.
    static constexpr int kTries = 3;

    explicit FprintdAuthenticator(QDBusConnection bus = QDBusConnection::systemBus(),
                                  std::chrono::milliseconds verifyLimit = std::chrono::seconds(30));
    ~FprintdAuthenticator() override;

    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> authenticate(QString reason, PromptHandler onPrompt) override;
    void cancel() override;

private:
    QCoro::Task<QString> defaultDevice();
    QCoro::Task<bool> isSwipeReader(QString device);
    QCoro::Task<bool> verify(QString device, fprintd::VerifyAttempt &attempt, PromptHandler onPrompt);

    QDBusConnection m_bus;
    std::chrono::milliseconds m_verifyLimit;
    QPointer<fprintd::VerifyAttempt> m_attempt;
};

} // namespace nubrela
