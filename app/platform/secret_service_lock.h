#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace nubrela {

// Where the lock question goes: the desktop's Secret Service on the session bus, unless a caller
// (a test) names another service.
struct SecretServiceAddress {
    QString service = QStringLiteral("org.freedesktop.secrets");
    std::chrono::milliseconds answerLimit{5'000};
};

// Whether the desktop's Secret Service holds its default collection locked. A locked collection
// answers a lookup as if nothing were stored, so an absent answer is only trusted when this is
// false. False when there is no Secret Service, no default collection, or no answer in time. The
// question is asked without blocking: the event loop runs while the service thinks.
QCoro::Task<bool> secretServiceDefaultCollectionLocked(SecretServiceAddress address = {});

} // namespace nubrela
