// The console's login and certificate decisions: the web server's credentials, the unit's certificate, and
// the logout before closing.
#include "app/features/console/web_console_screen_state.h"
#include "app/features/console/web_view_addresses.h"
#include "app/models/signal_wait.h"
#include "app/platform/speech_service.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/navigator.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"
#include "app/service/certificate_decision.h"

namespace nubrela {

namespace {

QString withoutBrackets(const QString &host) {
    if (host.size() >= 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return host.mid(1, host.size() - 2);
    return host;
}

bool sameHost(const QString &a, const QString &b) {
    return withoutBrackets(a).compare(withoutBrackets(b), Qt::CaseInsensitive) == 0;
}

// The configured unit's own scheme, host and port: where the web server's credentials may go.
bool isConfiguredUnit(const QUrl &url, const Configuration &config) {
    const QString scheme = config.useHttps() ? QStringLiteral("https") : QStringLiteral("http");
    return url.scheme() == scheme && sameHost(url.host(), config.url()) &&
           url.port(config.useHttps() ? 443 : 80) == config.port();
}

} // namespace

std::optional<BrowserCredentials> WebConsoleScreenState::onAuthenticationChallenge(const QUrl &url) {
    if (!m_config.enableWebServerAuth() || !isConfiguredUnit(url, m_config)) return std::nullopt;
    // Refused credentials would be asked for again at once, for ever: answer once per page load,
    // and let a second challenge show the server's refusal.
    if (m_challengeAnswered) return std::nullopt;
    m_challengeAnswered = true;
    return BrowserCredentials{m_config.webServerUsername(), m_config.webServerPassword()};
}

// The browser's certificate rule is the client's: the unit's own host and port, and there only
// the key pinned for it. The console opens after a check that read the pin, so it is known here.
bool WebConsoleScreenState::onCertificateError(const QString &host, int port,
                                               const QList<QSslCertificate> &chain) const {
    const bool toTheUnit = m_config.useHttps() && sameHost(host, m_config.url()) && port == m_config.port();
    const CertificateTrust trust = m_ctx.services.configurations().certificatePins().knownTrustFor(m_config);
    // The browser asks only about a certificate that failed its verification.
    const QList<QSslError> failedVerification{QSslError(QSslError::UnspecifiedError)};
    return acceptsCertificate(decideCertificate(trust, toTheUnit, chain, failedVerification).verdict);
}

QCoro::Task<> WebConsoleScreenState::logoutAndCloseFlow() {
    if (m_isClosing) co_return;
    m_isClosing = true;
    Q_EMIT changed();
    const StillShown self(this);
    co_await m_tts->stop();
    if (!self) co_return;
    if (m_browserView) {
        if (const auto logout = buildLogoutUri(m_config)) {
            m_logoutIssued = true;
            m_browserView->load({*logout, webServerAuthHeaders(m_config)});
            // The logout request must leave before the view goes; its page is not waited for longer.
            co_await waitForSignal(this, &WebConsoleScreenState::logoutLoadEnded,
                                   m_ctx.services.durations().logoutLimit);
            if (!self) co_return;
        }
    }
    m_closeAllowed = true;
    Q_EMIT changed();
    m_ctx.navigator.pop(this);
}

} // namespace nubrela
