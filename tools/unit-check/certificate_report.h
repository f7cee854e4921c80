#pragma once

#include "app/models/certificate_trust.h"
#include "app/service/certificate_check.h"

#include <QString>

#include <optional>

namespace nubrela::check {

// What the tool says of the unit's certificate beside the operation's own line.
struct CertificateReport {
    // The result word that replaces the operation's line when the certificate was refused: the
    // unit was asked nothing, so the line the operation drew from its silence would mislead.
    std::optional<QString> refusal;
    // Lines for standard error, each ending in a newline; empty when there is nothing to say.
    QString note;
};

CertificateReport reportCertificate(const CertificateTrust &trust, const CertificateCheck &check);

} // namespace nubrela::check
