/*
 * Runs one web console from its opening to its end: it obtains a browser environment, attaches a
 * view to it and turns the view's events into the state the page displays. shown() begins the
 * start-up, environmentChanged() announces the result, and attachView() then creates the view with
 * the login as its first request. The view's callbacks update progress, errors and the logout
 * flags, and report through changed(). Start-up can suspend, so its results wait in locals until
 * the screen is known to exist.
 */
#include "app/features/console/web_console_screen_state.h"

#include "app/features/console/speech_relay.h"
#include "app/features/console/web_view_addresses.h"
#include "app/platform/browser/browser_warm_up.h"
#include "app/platform/path_service.h"
#include "app/platform/preferences_store.h"
#include "app/platform/speech_service.h"
#include "app/platform/store_keys.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"

#include <QPointer>

namespace nubrela {

namespace {

// Shown in the load-error panel when host and port cannot form an address.
QString invalidAddressText(const Configuration &config) {
    return QStringLiteral("Indirizzo non valido: %1:%2").arg(config.url()).arg(config.port());
}

} // namespace

// Read when an environment is obtained and again when the console closes, so that a pin changed in
// between is noticed.
QByteArray consoleEnvironmentTrust(Services &services, const Configuration &config) {
    return services.configurations().certificatePins().knownTrustFor(config).pinnedKey;
}

WebConsoleScreenState::WebConsoleScreenState(ScreenContext &context, Configuration configuration,
                                             WebConsoleScreenParts parts, QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_config(std::move(configuration))
    , m_browser(parts.browser)
    , m_tts(std::move(parts.tts))
    , m_warmUp(parts.warmUp)
    , m_controls(context.services.durations().autoHideDelay) {
    // A change of the bar is also announced as a change of the screen.
    connect(&m_controls, &WebViewControls::changed, this, &WebConsoleScreenState::changed);
}

WebConsoleScreenState::~WebConsoleScreenState() {
    m_controls.cancelAutoHide();
    if (m_tts) m_tts->stopSoon();
    // The view was created from the environment, so it goes first; the environment can then be
    // handed on with no view of this screen left on it.
    m_browserView.reset();
    // The next open of this system within the warm-up's lifetime finds its profile up, with the
    // connection the logout left; never under a pin other than the one it was used under.
    if (m_warmUp && m_browserEnvironment &&
        consoleEnvironmentTrust(m_ctx.services, m_config) == m_environmentTrust)
        m_warmUp->keep(m_userDataFolder, m_environmentTrust, std::move(m_browserEnvironment));
}

QObject *WebConsoleScreenState::profile() const {
    return m_browserEnvironment ? m_browserEnvironment->profileObject() : nullptr;
}

void WebConsoleScreenState::shown() {
    // Later calls do nothing, so showing the page again cannot start a second browser.
    if (m_shown) return;
    m_shown = true;
    configureTts(*m_tts, this);
    loadAutoHideSetting();
    startBrowser();
}

void WebConsoleScreenState::retryInitialization() {
    // The flag is true from construction until startBrowser ends, so two start-ups cannot overlap
    // through a repeated retry.
    if (m_isInitializing) return;
    m_isInitializing = true;
    m_initError.reset();
    m_browserView.reset();
    m_browserEnvironment.reset();
    Q_EMIT changed();
    // Sent while the environment is null, so that bindings let go of the old profile before a new
    // one arrives.
    Q_EMIT environmentChanged();
    startBrowser();
}

void WebConsoleScreenState::loadAutoHideSetting() {
    // The store is already obtained, so the read answers at once.
    const bool enabled =
        m_ctx.services.preferences().readBool(store_keys::autoHideWebControlsEnabled).value_or(false);
    m_controls.applyAutoHideSetting(enabled);
}

// Takes a waiting environment if the warm-up has one for this folder and trust, otherwise creates
// one. A missing runtime, a missing support folder and a failed creation all end as text in
// m_initError.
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
            // Folder and trust are recorded before any wait, because the destructor compares and
            // returns the environment under these same values.
            m_userDataFolder = userDataFolder;
            m_environmentTrust = consoleEnvironmentTrust(m_ctx.services, m_config);
            if (m_warmUp) environment = m_warmUp->take(userDataFolder, m_environmentTrust);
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
    // The flag, the error and the environment are all settled before the signals, since
    // environmentReady() is worked out from the three together.
    m_isInitializing = false;
    if (failure) {
        m_initError = failure;
    } else {
        m_initError.reset();
        m_browserEnvironment = std::move(environment);
    }
    Q_EMIT changed();
    Q_EMIT environmentChanged();
}

// Needs a finished start-up: without an environment or an item it returns null and creates
// nothing. Otherwise the view's event sink is returned for the page to send its events to.
QObject *WebConsoleScreenState::attachView(QObject *viewItem, QObject *channel) {
    if (!m_browserEnvironment || !viewItem) return nullptr;
    BrowserRequest first;
    const auto login = buildLoginUri(m_config);
    // If the address does not parse, the request stays empty and the error is set once the view
    // exists; a later goHome tries the address again.
    if (login) first = {*login, webServerAuthHeaders(m_config)};
    BrowserViewSettings settings;
    settings.userAgent = consoleUserAgent(m_config.useMobileUI());
    m_browserView = m_browserEnvironment->createView(viewItem, channel, settings, first, browserCallbacks());
    if (!m_browserView) return nullptr;
    // The handler holds a guarded pointer, so a speech message that arrives after the screen has
    // gone is dropped.
    QPointer self = this;
    m_browserView->addScriptHandler(QStringLiteral("SpeechBridge"), [self](const QJsonArray &arguments) {
        if (self) handleSpeechMessage(*self->m_tts, self.data(), arguments);
    });
    if (!login) {
        m_loadProgress = 1.0;
        m_loadError = invalidAddressText(m_config);
    }
    Q_EMIT changed();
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
        // Percent becomes a fraction, held in range: 45 gives 0.45 and 120 gives 1.0.
        m_loadProgress = std::clamp(percent, 0, 100) / 100.0;
        Q_EMIT changed();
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
    // A logout counts as started at the first load that begins after it was issued. The end of a
    // load already running before that is therefore not taken for the logout's end.
    if (m_logoutIssued) m_logoutStarted = true;
    m_challengeAnswered = false;
    m_loadProgress = 0.0;
    m_loadError.reset();
    Q_EMIT changed();
}

void WebConsoleScreenState::onLoadStopped() {
    m_loadProgress = 1.0;
    Q_EMIT changed();
    if (m_logoutStarted) Q_EMIT logoutLoadEnded();
    // A newly loaded page has a fresh script context, so the bridge goes in again after each load
    // that stops.
    injectSpeechScript();
}

void WebConsoleScreenState::onLoadError(bool mainFrame, const BrowserLoadError &error) {
    // A failed frame inside the page leaves the page's own state alone.
    if (!mainFrame) return;
    // The unit answered: what it sent is its page, whatever the status.
    if (error.type == BrowserLoadError::Type::answeredWithErrorStatus) {
        onLoadStopped();
        return;
    }
    // An aborted connection fills the progress and shows no error. Other failures keep the
    // progress where it stood and show the browser's description.
    if (error.type == BrowserLoadError::Type::connectionAborted) {
        m_loadProgress = 1.0;
        m_loadError.reset();
    } else {
        m_loadError = error.description;
    }
    Q_EMIT changed();
    // A logout load that fails counts as ended too, just like one that stops normally.
    if (m_logoutStarted) Q_EMIT logoutLoadEnded();
}

void WebConsoleScreenState::loadLoginPage() {
    if (!m_browserView) return;
    if (const auto login = buildLoginUri(m_config)) {
        m_browserView->load({*login, webServerAuthHeaders(m_config)});
    } else {
        m_loadError = invalidAddressText(m_config);
        Q_EMIT changed();
    }
}

} // namespace nubrela
