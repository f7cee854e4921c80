#pragma once

#include "app/platform/secure_store.h"

#include <chrono>

namespace nubrela {

// The secure store on the platform keychain (the Secret Service on Linux, Credential Manager on
// Windows), under one service name. No insecure fallback. A backend that does not answer within
// the time limit counts as a failure; the limit is only a backstop against a stuck service, long
// enough for the operator to answer an unlock prompt.
class KeychainSecureStore final : public SecureStore {
public:
    static constexpr const char *defaultServiceName = "Nubrela";

    explicit KeychainSecureStore(QString serviceName = QString::fromLatin1(defaultServiceName),
                                 std::chrono::milliseconds timeLimit = std::chrono::seconds(60));

    QCoro::Task<SecureReadResult> read(QString key) override;
    QCoro::Task<SecureStoreResult> write(QString key, QString text) override;
    QCoro::Task<SecureStoreResult> remove(QString key) override;

private:
    QString m_serviceName;
    std::chrono::milliseconds m_timeLimit;
};

} // namespace nubrela
