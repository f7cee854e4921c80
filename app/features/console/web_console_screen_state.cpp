#include "app/features/console/web_console_screen_state.h"

#include "app/features/console/speech_relay.h"
#include "app/features/console/web_view_addresses.h"
#include "app/models/signal_wait.h"
#include "app/platform/browser/browser_warm_up.h"
#include "app/platform/path_service.h"
#include "app/platform/preferences_store.h"
#include "app/platform/speech_service.h"
#include "app/platform/store_keys.h"
#include "app/platform/url_launcher.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/navigator.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"
#include "app/service/certificate_decision.h"

#include <QFile>
#include <QPointer>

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

const QString &speechScript() {
    static const QString script = [] {
        QFile file(QStringLiteral(":/Nubrela/assets/js/speech_bridge.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return script;
}

// Shown in the load-error panel when host and port cannot form an address.
QString invalidAddressText(const Configuration &config) {
    return QStringLiteral("Indirizzo non valido: %1:%2").arg(config.url()).arg(config.port());
}

} // namespace

WebConsoleScreenState::WebConsoleScreenState(ScreenContext &context, Configuration configuration,
                                             WebConsoleScreenParts parts, QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_config(std::move(configuration))
    , m_browser(parts.browser)
    , m_tts(std::move(parts.tts))
    , m_warmUp(parts.warmUp)
    , m_controls(context.services.durations().autoHideDelay) {
    connect(&m_controls, &WebViewControls::changed, this, &WebConsoleScreenState::changed);
}

WebConsoleScreenState::~WebConsoleScreenState() {
    m_controls.cancelAutoHide();
    if (m_tts) m_tts->stopSoon();
}

QObject *WebConsoleScreenState::profile() const {
    return m_browserEnvironment ? m_browserEnvironment->profileObject() : nullptr;
}

void WebConsoleScreenState::shown() {
    if (m_shown) return;
    m_shown = true;
    configureTts(*m_tts, this);
    loadAutoHideSetting();
    startBrowser();
}

void WebConsoleScreenState::retryInitialization() {
    if (m_isInitializing) return;
    m_isInitializing = true;
    m_initError.reset();
    m_browserView.reset();
    m_browserEnvironment.reset();
    emit changed();
    emit environmentChanged();
    startBrowser();
}

void WebConsoleScreenState::loadAutoHideSetting() {
    // The store is already obtained, so the read answers at once.
    const bool enabled =
        m_ctx.services.preferences().readBool(store_keys::autoHideWebControlsEnabled).value_or(false);
    m_controls.applyAutoHideSetting(enabled);
}

QCoro::Task<> WebConsoleScreenState::startBrowser() {
    const StillShown self(this);
    std::optional<QString> failure;
    std::unique_ptr<BrowserEnvironment> environment;
    if (!m_browser.runtimeVersion()) {
        failure = QStringLiteral("Bad state: Microsoft Edge WebView2 Runtime non risulta installato.");
    } else {
        const QString supportFolder = m_ctx.services.platform().paths.applicationSupportFolder();
        if (supportFolder.isEmpty()) {
            failure = QStringLiteral("Cartella di supporto dell'applicazione non disponibile");
        } else {
            const QString userDataFolder = consoleUserDataFolder(supportFolder, m_config);
            if (m_warmUp) environment = m_warmUp->take(userDataFolder);
            if (!environment) {
                const QStringList noArguments;
                auto made = co_await m_browser.createEnvironment(userDataFolder, noArguments);
                if (auto *reason = std::get_if<QString>(&made))
                    failure = *reason;
                else
                    environment = std::move(std::get<std::unique_ptr<BrowserEnvironment>>(made));
            }
        }
    }
    if (!self) co_return; // the environment goes with this frame
    m_isInitializing = false;
    if (failure) {
        m_initError = failure;
    } else {
        m_initError.reset();
        m_browserEnvironment = std::move(environment);
    }
    emit changed();
    emit environmentChanged();
}

QObject *WebConsoleScreenState::attachView(QObject *viewItem, QObject *channel) {
    if (!m_browserEnvironment || !viewItem) return nullptr;
    BrowserRequest first;
    const auto login = buildLoginUri(m_config);
    if (login) first = {*login, webServerAuthHeaders(m_config)};
    BrowserViewSettings settings;
    settings.userAgent = consoleUserAgent(m_config.useMobileUI());
    m_browserView = m_browserEnvironment->createView(viewItem, channel, settings, first, browserCallbacks());
    if (!m_browserView) return nullptr;
    QPointer self = this;
    m_browserView->addScriptHandler(QStringLiteral("SpeechBridge"), [self](const QJsonArray &arguments) {
        if (self) handleSpeechMessage(*self->m_tts, self.data(), arguments);
    });
    if (!login) {
        m_loadProgress = 1.0;
        m_loadError = invalidAddressText(m_config);
    }
    emit changed();
    QObject *sink = m_browserView->eventSink();
    // Returned to the view's script, which must never collect it: the screen owns it.
    QQmlEngine::setObjectOwnership(sink, QQmlEngine::CppOwnership);
    return sink;
}

BrowserCallbacks WebConsoleScreenState::browserCallbacks() {
    // The view belongs to this screen and goes with it, so none of these outlives it.
    BrowserCallbacks callbacks;
    callbacks.loadStarted = [this] { onLoadStarted(); };
    callbacks.loadStopped = [this] { onLoadStopped(); };
    callbacks.loadError = [this](bool mainFrame, const BrowserLoadError &error) {
        onLoadError(mainFrame, error);
    };
    callbacks.progressChanged = [this](int percent) {
        m_loadProgress = std::clamp(percent, 0, 100) / 100.0;
        emit changed();
    };
    callbacks.navigationDecision = [this](const QUrl &url) { return onNavigationDecision(url); };
    callbacks.newWindowRequested = [this](const QUrl &url) { onNewWindowRequested(url); };
    callbacks.authenticationChallenge = [this](const QUrl &url) { return onAuthenticationChallenge(url); };
    callbacks.certificateError = [this](const QString &host, int port, const QList<QSslCertificate> &chain) {
        return onCertificateError(host, port, chain);
    };
    return callbacks;
}

void WebConsoleScreenState::onLoadStarted() {
    if (m_logoutIssued) m_logoutStarted = true;
    m_challengeAnswered = false;
    m_loadProgress = 0.0;
    m_loadError.reset();
    emit changed();
}

void WebConsoleScreenState::onLoadStopped() {
    m_loadProgress = 1.0;
    emit changed();
    if (m_logoutStarted) emit logoutLoadEnded();
    injectSpeechScript();
}

void WebConsoleScreenState::onLoadError(bool mainFrame, const BrowserLoadError &error) {
    if (!mainFrame) return;
    // The unit answered: what it sent is its page, whatever the status.
    if (error.type == BrowserLoadError::Type::answeredWithErrorStatus) {
        onLoadStopped();
        return;
    }
    if (error.type == BrowserLoadError::Type::connectionAborted) {
        m_loadProgress = 1.0;
        m_loadError.reset();
    } else {
        m_loadError = error.description;
    }
    emit changed();
    if (m_logoutStarted) emit logoutLoadEnded();
}

bool WebConsoleScreenState::onNavigationDecision(const QUrl &url) {
    if (url.isEmpty() || !isExternalScheme(url)) return true;
    openExternally(url);
    return false;
}

void WebConsoleScreenState::onNewWindowRequested(const QUrl &url) {
    if (url.isEmpty()) return;
    if (isExternalScheme(url))
        openExternally(url);
    else if (m_browserView)
        m_browserView->load({url, {}});
}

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

void WebConsoleScreenState::openExternally(const QUrl &url) {
    m_ctx.services.platform().urlLauncher.launch(url);
}

void WebConsoleScreenState::loadLoginPage() {
    if (!m_browserView) return;
    if (const auto login = buildLoginUri(m_config)) {
        m_browserView->load({*login, webServerAuthHeaders(m_config)});
    } else {
        m_loadError = invalidAddressText(m_config);
        emit changed();
    }
}

void WebConsoleScreenState::injectSpeechScript() {
    if (!m_browserView) return;
    m_browserView->runScript(m_browserView->scriptHandlerBootstrap() + QStringLiteral(";\n") +
                             speechScript());
}

QCoro::Task<> WebConsoleScreenState::goHomeFlow() {
    const StillShown self(this);
    co_await m_tts->stop();
    if (!self) co_return;
    m_loadError.reset();
    emit changed();
    loadLoginPage();
}

QCoro::Task<> WebConsoleScreenState::goBackFlow() {
    const StillShown self(this);
    co_await m_tts->stop();
    if (!self) co_return;
    if (m_browserView && m_browserView->canGoBack()) m_browserView->goBack();
}

QCoro::Task<> WebConsoleScreenState::reloadFlow() {
    const StillShown self(this);
    co_await m_tts->stop();
    if (!self) co_return;
    m_loadError.reset();
    emit changed();
    if (!m_browserView) co_return;
    const QString clearCache = QStringLiteral("Network.clearBrowserCache");
    const QString pageReload = QStringLiteral("Page.reload");
    const QJsonObject noParameters;
    const QJsonObject bypass{{QStringLiteral("ignoreCache"), true}};
    bool done = co_await m_browserView->callDevToolsMethod(clearCache, noParameters);
    if (!self || !m_browserView) co_return;
    if (done) {
        done = co_await m_browserView->callDevToolsMethod(pageReload, bypass);
        if (!self || !m_browserView) co_return;
    }
    if (!done) m_browserView->reload();
}

QCoro::Task<> WebConsoleScreenState::logoutAndCloseFlow() {
    if (m_isClosing) co_return;
    m_isClosing = true;
    emit changed();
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
    emit changed();
    m_ctx.navigator.pop(this);
}

} // namespace nubrela
