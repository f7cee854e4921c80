// The console's navigation policy: where a link or a new window goes, and the bar's home, back and reload.
#include "app/features/console/web_console_screen_state.h"
#include "app/features/console/web_view_addresses.h"
#include "app/platform/speech_service.h"
#include "app/platform/url_launcher.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"

namespace nubrela {

// True keeps the link in the view; false goes with an address already handed to the operating
// system. An empty URL has to be let through first, because isExternalScheme counts a missing
// scheme as external.
bool WebConsoleScreenState::onNavigationDecision(const QUrl &url) {
    if (url.isEmpty() || !isExternalScheme(url)) return true;
    openExternally(url);
    return false;
}

// No second window is opened: an internal address takes over the existing view, sent without the
// login's extra headers.
void WebConsoleScreenState::onNewWindowRequested(const QUrl &url) {
    if (url.isEmpty()) return;
    if (isExternalScheme(url))
        openExternally(url);
    else if (m_browserView)
        m_browserView->load({url, {}});
}

void WebConsoleScreenState::openExternally(const QUrl &url) {
    m_ctx.services.platform().urlLauncher.launch(url);
}

QCoro::Task<> WebConsoleScreenState::goHomeFlow() {
    const StillShown self(this);
    co_await m_tts->stop();
    if (!self) co_return;
    // The old error goes before the load, since loadLoginPage may set a new one.
    m_loadError.reset();
    Q_EMIT changed();
    loadLoginPage();
}

QCoro::Task<> WebConsoleScreenState::goBackFlow() {
    const StillShown self(this);
    co_await m_tts->stop();
    if (!self) co_return;
    // The history is asked after the wait, as the view may have moved on or gone while speech was
    // stopping.
    if (m_browserView && m_browserView->canGoBack()) m_browserView->goBack();
}

QCoro::Task<> WebConsoleScreenState::reloadFlow() {
    const StillShown self(this);
    co_await m_tts->stop();
    if (!self) co_return;
    m_loadError.reset();
    Q_EMIT changed();
    if (!m_browserView) co_return;
    const QString clearCache = QStringLiteral("Network.clearBrowserCache");
    const QString pageReload = QStringLiteral("Page.reload");
    const QJsonObject noParameters;
    const QJsonObject bypass{{QStringLiteral("ignoreCache"), true}};
    bool done = co_await m_browserView->callDevToolsMethod(clearCache, noParameters);
    // The view is tested apart from the screen: retryInitialization can drop it while the screen
    // lives on.
    if (!self || !m_browserView) co_return;
    if (done) {
        done = co_await m_browserView->callDevToolsMethod(pageReload, bypass);
        if (!self || !m_browserView) co_return;
    }
    // Plain reload is the fallback when either the cache clearing or the cache-bypassing reload
    // reports failure.
    if (!done) m_browserView->reload();
}

} // namespace nubrela
