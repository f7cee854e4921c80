#pragma once

#include "app/platform/biometric_authenticator.h"

#include <QDBusConnection>

#include <chrono>

namespace nubrela {

// The Linux fingerprint service (fprintd) on the system bus. Without the service, a reader or an
// enrolled finger of the current user, the device counts as not supported.
class FprintdAuthenticator final : public BiometricAuthenticator {
public:
    explicit FprintdAuthenticator(QDBusConnection bus = QDBusConnection::systemBus(),
                                  std::chrono::milliseconds verifyLimit = std::chrono::seconds(30));

    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> authenticate(QString reason) override;

private:
    QCoro::Task<QString> defaultDevice();

    QDBusConnection m_bus;
    std::chrono::milliseconds m_verifyLimit;
};

} // namespace nubrela
