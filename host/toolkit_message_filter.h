#pragma once

namespace nubrela::host {

// Qt WebEngine 6.4 registers three of its value types for QML (QWebEngineCertificateError,
// QWebEngineFullScreenRequest, QWebEngineLoadingInfo) in a form Qt's QML registration warns about
// on every start ("... is neither a QObject, nor default- and copy-constructible ..."). The lines
// say nothing about this program and read as faults, so exactly those are dropped; every other
// message goes on to the handler that was in place. Call before the QML engine is created.
void dropToolkitRegistrationWarnings();

// The browser engine's start-up report (a score of "qt.webenginecontext" lines on the GL set-up)
// and Chromium's own error lines (a GPU command buffer that a virtual display lacks, and the like)
// say nothing the operator can act on: they are left out unless QT_LOGGING_RULES names the engine
// ("qt.webengine..."), and Chromium keeps its level when the flags choose one. Call before the
// engine is set up.
void quietBrowserEngineUnlessAsked();

} // namespace nubrela::host
