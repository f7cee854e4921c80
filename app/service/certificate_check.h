#pragma once

#include "app/models/certificate_trust.h"

#include <QString>

namespace nubrela {

// What became of the certificate a unit presented.
enum class CertificateVerdict {
    none,      // no certificate was looked at (plain HTTP, or no connection)
    verified,  // the system's roots verify it: no pin needed
    pinned,    // unverified, and its key is the one pinned for the unit
    firstUse,  // unverified, nothing pinned yet, and the caller pins it on first use
    changed,   // unverified, and its key is not the pinned one
    unknown,   // unverified, nothing pinned, and the caller asks the operator first
    notTheUnit // unverified, from an address other than the configured unit's host and port
};

struct CertificateCheck {
    CertificateVerdict verdict = CertificateVerdict::none;
    PresentedCertificate presented; // the peer's own certificate, when there was one

    bool operator==(const CertificateCheck &) const = default;
};

// True for the verdicts that let the request go out.
bool acceptsCertificate(CertificateVerdict verdict);

// The member name, for logs and tests.
QString toString(CertificateVerdict verdict);

} // namespace nubrela
