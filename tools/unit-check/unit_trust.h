#pragma once

#include "app/models/certificate_trust.h"
#include "app/models/configuration.h"
#include "app/platform/profile.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace nubrela::check {

// Where the key the unit must present comes from, as the command line says.
struct TrustRequest {
    std::optional<QByteArray> pin;  // a key's SHA-256 given by the operator
    std::optional<Profile> profile; // the profile whose secure store holds the record's pin
    bool trustOnFirstUse = false;   // without a pin, accept an unverified certificate and say so
};

// The trust the operation runs with; error says why none could be had (the secure store did not
// answer), and the tool then asks nothing of the unit.
struct ChosenTrust {
    CertificateTrust trust;
    QString error;
};

// A pin given wins; else the profile's pin for the record's id at the record's host and port, as
// the program's monitor reads it; else only what the system's authorities verify, or first use
// when asked for.
QCoro::Task<ChosenTrust> chooseTrust(TrustRequest request, Configuration config);

} // namespace nubrela::check
