#pragma once

#include <QByteArray>
#include <QString>

namespace nubrela {

// A unit's certificate as the operator is shown it and as its pin is kept: the SHA-256 of its
// SubjectPublicKeyInfo (what is pinned, so that a unit renewing its certificate with the same key
// stays trusted), the SHA-256 of the whole certificate (its fingerprint) and its subject.
struct PresentedCertificate {
    QByteArray publicKeySha256;
    QByteArray fingerprintSha256;
    QString subject;

    bool isEmpty() const { return publicKeySha256.isEmpty(); }
    bool operator==(const PresentedCertificate &) const = default;
};

// What a connection to a unit may accept beyond a certificate the system's roots verify.
struct CertificateTrust {
    // The pinned key of the configuration's host and port; empty while none is pinned.
    QByteArray pinnedKey;
    // Without a pin: accept the configured unit's unverified certificate and report it, so that it
    // is pinned. False where the operator is asked first, or the pin could not be read.
    bool pinOnFirstUse = true;

    static CertificateTrust pinned(QByteArray key) { return {std::move(key), false}; }
    static CertificateTrust verifiedOnly() { return {{}, false}; }
};

// "AB:CD:...", upper-case hexadecimal pairs separated by colons, as openssl prints fingerprints.
QString colonHex(const QByteArray &bytes);

} // namespace nubrela
