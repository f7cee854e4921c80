#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace nubrela {

// The operating system's own login check (a fingerprint reader on Linux). A device without a
// reader, or without an enrolled finger, does not support it.
class BiometricAuthenticator {
public:
    virtual ~BiometricAuthenticator() = default;

    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    // True when the user was recognised; false when the attempt failed, was cancelled or could not
    // be made. The reason is shown to the user where the platform shows one.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
};

} // namespace nubrela
