#pragma once

#include "app/models/certificate_trust.h"

#include <QList>
#include <QSslCertificate>
#include <QSslError>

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

// The decision taken on every secure connection before anything is sent: given the trust of the
// configured unit, whether the peer is that unit, its chain (its own certificate first) and what
// verification found wrong with it (empty: verified).
CertificateCheck decideCertificate(const CertificateTrust &trust, bool isConfiguredUnit,
                                   const QList<QSslCertificate> &chain, const QList<QSslError> &errors);

PresentedCertificate presentedCertificate(const QSslCertificate &certificate);
// The SHA-256 of the certificate's SubjectPublicKeyInfo; empty for a certificate without a key.
QByteArray publicKeySha256(const QSslCertificate &certificate);

// The member name, for logs and tests.
QString toString(CertificateVerdict verdict);

} // namespace nubrela
