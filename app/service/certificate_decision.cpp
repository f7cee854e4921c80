#include "app/service/certificate_decision.h"

#include <QCryptographicHash>
#include <QSslKey>

namespace nubrela {

QByteArray publicKeySha256(const QSslCertificate &certificate) {
    // A public key's DER form is its SubjectPublicKeyInfo, the part of the certificate that names
    // the key and its algorithm.
    const QByteArray info = certificate.publicKey().toDer();
    if (info.isEmpty()) return {};
    return QCryptographicHash::hash(info, QCryptographicHash::Sha256);
}

PresentedCertificate presentedCertificate(const QSslCertificate &certificate) {
    if (certificate.isNull()) return {};
    return PresentedCertificate{
        publicKeySha256(certificate),
        certificate.digest(QCryptographicHash::Sha256),
        certificate.subjectDisplayName(),
    };
}

CertificateCheck decideCertificate(const CertificateTrust &trust, bool isConfiguredUnit,
                                   const QList<QSslCertificate> &chain, const QList<QSslError> &errors) {
    const PresentedCertificate presented =
        chain.isEmpty() ? PresentedCertificate{} : presentedCertificate(chain.first());
    if (errors.isEmpty() && !presented.isEmpty()) return {CertificateVerdict::verified, presented};
    // From here on only the pin can vouch for the peer, and only at the unit's own address.
    if (!isConfiguredUnit) return {CertificateVerdict::notTheUnit, presented};
    if (presented.isEmpty()) return {CertificateVerdict::unknown, presented};
    if (!trust.pinnedKey.isEmpty())
        return {presented.publicKeySha256 == trust.pinnedKey ? CertificateVerdict::pinned
                                                             : CertificateVerdict::changed,
                presented};
    return {trust.pinOnFirstUse ? CertificateVerdict::firstUse : CertificateVerdict::unknown, presented};
}

} // namespace nubrela
