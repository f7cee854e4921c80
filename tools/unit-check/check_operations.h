#pragma once

#include "app/models/certificate_trust.h"
#include "app/models/configuration.h"
#include "app/service/certificate_check.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace nubrela::check {

// The operation names the tool accepts, in the order its usage text lists them.
QStringList operationNames();
bool isOperationName(const QString &name);

// One operation's outcome: its line of output, whether the unit passed (reachable, or "ok"), and
// what became of the unit's certificate. A fetch of alerts passes whenever it ran: like the
// program, it cannot tell a failed fetch from an empty list.
struct OperationOutcome {
    QString line;
    bool good = false;
    CertificateCheck certificate;
};

// Runs the named operation with the product's durations, accepting beyond a certificate the
// system's roots verify only what trust allows.
QCoro::Task<OperationOutcome> runOperation(QString name, Configuration config, CertificateTrust trust);

} // namespace nubrela::check
