/*
 * Maps each certificate verdict to whether the request may go out and to its name as text; both
 * switches list every enumerator and have no default, so a compiler can warn when a new one is not
 * handled.
 */
#include "app/service/certificate_check.h"

namespace nubrela {

bool acceptsCertificate(CertificateVerdict verdict) {
    switch (verdict) {
    case CertificateVerdict::none:
    case CertificateVerdict::verified:
    case CertificateVerdict::pinned:
    case CertificateVerdict::firstUse: return true;
    case CertificateVerdict::changed:
    case CertificateVerdict::unknown:
    case CertificateVerdict::notTheUnit: return false;
    }
    // Reached only by a value outside the enumerators, which is refused.
    return false;
}

QString toString(CertificateVerdict verdict) {
    switch (verdict) {
    case CertificateVerdict::none: return QStringLiteral("none");
    case CertificateVerdict::verified: return QStringLiteral("verified");
    case CertificateVerdict::pinned: return QStringLiteral("pinned");
    case CertificateVerdict::firstUse: return QStringLiteral("firstUse");
    case CertificateVerdict::changed: return QStringLiteral("changed");
    case CertificateVerdict::unknown: return QStringLiteral("unknown");
    case CertificateVerdict::notTheUnit: return QStringLiteral("notTheUnit");
    }
    return QStringLiteral("none");
}

} // namespace nubrela
