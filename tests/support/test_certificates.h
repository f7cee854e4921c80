#pragma once

#include "app/service/certificate_decision.h"
#include "unit_simulator.h"

#include <QSslCertificate>

#include <string>

namespace nubrela::testing {

// The simulated units' certificates, made at build time: unit (self-signed), unit-other (another
// key, the same names), unit-ca and unit-signed (an authority and one it issued).
inline std::string certificateFile(const char *name, const char *suffix) {
    return sim::defaultCertificateDir() + "/" + name + suffix;
}

// A unit on loopback serving HTTPS with the named certificate and its key.
inline sim::UnitOptions unitServing(const char *name) {
    sim::UnitOptions options;
    options.https = true;
    options.certFile = certificateFile(name, ".crt");
    options.keyFile = certificateFile(name, ".key");
    return options;
}

// What a connection sees of the named certificate; empty when its file is missing.
inline PresentedCertificate certificateOf(const char *name) {
    const auto found = QSslCertificate::fromPath(QString::fromStdString(certificateFile(name, ".crt")));
    return found.isEmpty() ? PresentedCertificate{} : presentedCertificate(found.first());
}

} // namespace nubrela::testing
