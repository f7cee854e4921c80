#pragma once

#include "app/models/certificate_trust.h"
#include "app/service/certificate_check.h"

#include <QList>
#include <QSslCertificate>
#include <QSslError>

namespace nubrela {

// The decision taken on every secure connection before anything is sent: given the trust of the
// configured unit, whether the peer is that unit, its chain (its own certificate first) and what
// verification found wrong with it (empty: verified).
CertificateCheck decideCertificate(const CertificateTrust &trust, bool isConfiguredUnit,
                                   const QList<QSslCertificate> &chain, const QList<QSslError> &errors);

PresentedCertificate presentedCertificate(const QSslCertificate &certificate);
// The SHA-256 of the certificate's SubjectPublicKeyInfo; empty for a certificate without a key.
QByteArray publicKeySha256(const QSslCertificate &certificate);

} // namespace nubrela
