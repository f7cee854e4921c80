#pragma once

namespace nubrela::host {

// Qt WebEngine 6.4 registers three of its value types for QML (QWebEngineCertificateError,
// QWebEngineFullScreenRequest, QWebEngineLoadingInfo) in a form Qt's QML registration warns about
// on every start ("... is neither a QObject, nor default- and copy-constructible ..."). The lines
// say nothing about this program and read as faults, so exactly those are dropped; every other
// message goes on to the handler that was in place. Call before the QML engine is created.
void dropToolkitRegistrationWarnings();

} // namespace nubrela::host
