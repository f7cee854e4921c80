/*
 * Turns calls on the view into property writes and method calls on the browser item, and the
 * item's signals into the caller's callbacks. load() registers the headers for one request, and
 * allowsNavigation() watches where that navigation goes: a redirect away from the origin that
 * received them is stopped and loaded again without them. Until that second load starts,
 * m_reissuing silences the events of the stopped one. Item and profile are held weakly, so a call
 * made after the one it needs is gone does nothing or returns false.
 */
#include "app/platform/browser/web_engine_view.h"

#include "app/platform/browser/console_request_rules.h"

#include <QFile>
#include <QQuickWebEngineProfile>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>

namespace nubrela {

namespace {

constexpr int kAbortedError = -3; // the browser's code for a load cut off, e.g. by a newer one
constexpr int kAuthenticationTypeHttp = 0;

// A file that cannot be opened gives the same empty string as an empty file.
QString resourceText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

WebEngineBrowserView::WebEngineBrowserView(QObject *viewItem, QObject *channel,
                                           QQuickWebEngineProfile &profile, ConsoleRequestRules &requestRules,
                                           BrowserCallbacks callbacks)
    : m_item(viewItem)
    , m_profile(&profile)
    , m_requestRules(requestRules)
    , m_callbacks(std::move(callbacks)) {
    // With a null channel, or an object of another type, the view still works but the page cannot
    // reach the script handlers.
    if (auto *webChannel = qobject_cast<QWebChannel *>(channel))
        webChannel->registerObject(QStringLiteral("nubrelaScriptHandlers"), &m_handlers);
}

void WebEngineBrowserView::applySettings(const BrowserViewSettings &settings) {
    // The user agent belongs to the profile, so it changes for every view that shares it.
    if (m_profile) m_profile->setHttpUserAgent(settings.userAgent);
    if (!m_item) return;
    if (auto *itemSettings = m_item->property("settings").value<QObject *>()) {
        itemSettings->setProperty("javascriptEnabled", settings.javaScriptEnabled);
        itemSettings->setProperty("javascriptCanOpenWindows", settings.javaScriptCanOpenWindows);
    }
    // Multiple windows and navigation interception are the item's handlers: a new-window request is
    // never opened in a window of its own, and every navigation asks allowsNavigation first.
}

void WebEngineBrowserView::load(const BrowserRequest &request) {
    if (!m_item) return;
    // The rules need the headers before the property is set, because setting it starts the
    // navigation whose request takes them.
    m_requestRules.expect(request.url, request.headers);
    m_item->setProperty("url", request.url);
}

bool WebEngineBrowserView::canGoBack() const {
    return m_item && m_item->property("canGoBack").toBool();
}

void WebEngineBrowserView::goBack() {
    if (m_item) QMetaObject::invokeMethod(m_item, "goBack");
}

void WebEngineBrowserView::reload() {
    if (m_item) QMetaObject::invokeMethod(m_item, "reload");
}

void WebEngineBrowserView::runScript(const QString &script) {
    if (m_item) QMetaObject::invokeMethod(m_item, "runJavaScript", Q_ARG(QString, script));
}

// Two DevTools methods are carried out with the item's and the profile's own calls; any other name
// returns false. True means that the call was made, not that the reload or the clearing has
// finished.
QCoro::Task<bool> WebEngineBrowserView::callDevToolsMethod(QString method, QJsonObject parameters) {
    if (!m_item) co_return false;
    if (method == QLatin1String("Network.clearBrowserCache")) {
        if (!m_profile) co_return false;
        m_profile->clearHttpCache();
        co_return true;
    }
    if (method == QLatin1String("Page.reload")) {
        // A missing or non-boolean ignoreCache counts as false and gives an ordinary reload.
        const bool bypass = parameters.value(QLatin1String("ignoreCache")).toBool(false);
        co_return QMetaObject::invokeMethod(m_item, bypass ? "reloadAndBypassCache" : "reload");
    }
    co_return false;
}

void WebEngineBrowserView::addScriptHandler(const QString &name, ScriptHandler handler) {
    m_handlers.add(name, std::move(handler));
}

QString WebEngineBrowserView::scriptHandlerBootstrap() const {
    // Both files are read at the first call and the text is kept for the rest of the run. The
    // separator between them keeps the second script from being parsed as a continuation of the
    // first one's last statement.
    static const QString script = resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                                  QStringLiteral(";\n") +
                                  resourceText(QStringLiteral(":/Nubrela/assets/js/script_handlers.js"));
    return script;
}

void WebEngineBrowserView::loadingChanged(int status, int errorDomain, int errorCode,
                                          const QString &errorString) {
    // After a stopped redirect the caller sees start, start, success: the stopped load's end is
    // dropped here, and the next start, that of the fresh load, lifts the silence and is reported.
    if (m_reissuing) {
        if (status != QWebEngineLoadingInfo::LoadStartedStatus) return;
        m_reissuing = false;
    }
    switch (status) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        if (m_callbacks.loadStarted) m_callbacks.loadStarted();
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        if (m_callbacks.loadStopped) m_callbacks.loadStopped();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // The browser reports a load cut off by a newer navigation (or a stop) this way.
        if (m_callbacks.loadError)
            m_callbacks.loadError(true, {BrowserLoadError::Type::connectionAborted, errorString});
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        BrowserLoadError error{BrowserLoadError::Type::other, errorString};
        // The order of the tests decides the type. An HTTP status such as 404 is settled by its
        // domain before the code is looked at, and an abort code counts as an abort even in the
        // certificate domain.
        if (errorDomain == QWebEngineLoadingInfo::HttpStatusCodeDomain)
            error.type = BrowserLoadError::Type::answeredWithErrorStatus;
        else if (errorCode == kAbortedError)
            error.type = BrowserLoadError::Type::connectionAborted;
        else if (errorDomain == QWebEngineLoadingInfo::CertificateErrorDomain)
            error.type = BrowserLoadError::Type::certificate;
        // The item reports main-frame loads only; a sub-frame's failure never reaches here.
        if (m_callbacks.loadError) m_callbacks.loadError(true, error);
        return;
    }
    default: return;
    }
}

void WebEngineBrowserView::loadProgressChanged(int percent) {
    if (m_reissuing) return;
    if (m_callbacks.progressChanged) m_callbacks.progressChanged(percent);
}

bool WebEngineBrowserView::allowsNavigation(const QUrl &url, int navigationType, bool mainFrame) {
    // The caller's decision comes first, so a navigation it rejects leaves the request rules as
    // they were. Without a callback every address passes this step.
    if (m_callbacks.navigationDecision && !m_callbacks.navigationDecision(url)) return false;
    // Sub-frames do not take the screen's headers, so they must not reset the origin that the main
    // frame's redirects are compared with.
    if (!mainFrame) return true;
    if (navigationType != QWebEngineNavigationRequest::RedirectNavigation) {
        m_requestRules.navigationStarted();
        return true;
    }
    // If the headers went to a host on port 443, a redirect to another path there goes on with
    // them, while one to port 8443 of the same host counts as leaving.
    if (!m_requestRules.leavesOrigin(url)) return true;
    // The browser would take the screen's headers along to wherever the unit sends it.
    reissueWithoutHeaders(url);
    return false;
}

void WebEngineBrowserView::reissueWithoutHeaders(const QUrl &url) {
    m_reissuing = true;
    // Not from inside the item's own navigation handler.
    QTimer::singleShot(0, this, [this, url] { load({url, {}}); });
}

void WebEngineBrowserView::newWindowRequested(const QUrl &url) {
    if (m_callbacks.newWindowRequested) m_callbacks.newWindowRequested(url);
}

void WebEngineBrowserView::authenticationRequested(QObject *request) {
    if (!request) return;
    // Accepting keeps the browser from showing its own dialog, which leaves the answer to this
    // method: each path below has to end in dialogAccept or dialogReject.
    request->setProperty("accepted", true);
    std::optional<BrowserCredentials> credentials;
    // The callback is asked for the HTTP type only. Another type, a missing callback or an empty
    // answer ends in a rejection.
    if (request->property("type").toInt() == kAuthenticationTypeHttp && m_callbacks.authenticationChallenge)
        credentials = m_callbacks.authenticationChallenge(request->property("url").toUrl());
    if (credentials)
        QMetaObject::invokeMethod(request, "dialogAccept", Q_ARG(QString, credentials->user),
                                  Q_ARG(QString, credentials->password));
    else
        QMetaObject::invokeMethod(request, "dialogReject");
}

bool WebEngineBrowserView::acceptsCertificate(const QWebEngineCertificateError &error) {
    if (!m_callbacks.certificateError) return false;
    const QUrl url = error.url();
    const bool accepted = m_callbacks.certificateError(
        url.host(), url.port(url.scheme() == QLatin1String("https") ? 443 : 80), error.certificateChain());
    // Recorded only on acceptance: from here on the rules refuse secure requests to this host on
    // any other port.
    if (accepted) m_requestRules.certificateAccepted(url);
    return accepted;
}

} // namespace nubrela
