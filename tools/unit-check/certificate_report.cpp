#include "tools/unit-check/certificate_report.h"

namespace nubrela::check {

namespace {

// The certificate's subject is left out: it is the unit's own text, unfit for a terminal as is,
// and the digests are what the operator compares.
QString presentedLines(const PresentedCertificate &presented) {
    if (presented.isEmpty()) return QStringLiteral("  the unit presented no certificate with a key\n");
    return QStringLiteral("  presented key SHA-256: %1\n  presented certificate SHA-256 fingerprint: %2\n")
        .arg(colonHex(presented.publicKeySha256), colonHex(presented.fingerprintSha256));
}

} // namespace

CertificateReport reportCertificate(const CertificateTrust &trust, const CertificateCheck &check) {
    const PresentedCertificate &presented = check.presented;
    switch (check.verdict) {
    // Only the unit's own connections are reported, so never notTheUnit; a redirect elsewhere that
    // is refused ends as the operation's own failure.
    case CertificateVerdict::none:
    case CertificateVerdict::notTheUnit:
    case CertificateVerdict::pinned: return {};
    case CertificateVerdict::verified:
        if (trust.pinnedKey.isEmpty() || trust.pinnedKey == presented.publicKeySha256) return {};
        return {
            std::nullopt,
            QStringLiteral("nubrela-unit-check: the certificate verifies against the system's "
                           "authorities, so, as in Nubrela, no pin is needed; its key is not the pin's:\n") +
                presentedLines(presented)};
    case CertificateVerdict::firstUse:
        return {std::nullopt,
                QStringLiteral("nubrela-unit-check: trusted on first use a certificate that the "
                               "system's authorities do not verify:\n") +
                    presentedLines(presented)};
    case CertificateVerdict::changed:
        return {QStringLiteral("certificateChanged"),
                QStringLiteral("nubrela-unit-check: the unit presented another key than the pinned one; "
                               "nothing was sent to it.\n  expected key SHA-256:  %1\n")
                        .arg(colonHex(trust.pinnedKey)) +
                    presentedLines(presented)};
    case CertificateVerdict::unknown:
        return {QStringLiteral("certificateUnverified"),
                QStringLiteral("nubrela-unit-check: the system's authorities do not verify the unit's "
                               "certificate and no pin is known for it; nothing was sent to it.\n") +
                    presentedLines(presented) +
                    QStringLiteral("Compare the key with the unit's own, then give --pin with it, or "
                                   "--trust-on-first-use.\n")};
    }
    return {};
}

} // namespace nubrela::check
