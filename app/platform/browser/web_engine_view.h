#pragma once

#include "app/platform/browser/browser_platform.h"
#include "app/platform/browser/script_handler_host.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class QQuickWebEngineProfile;
class QWebEngineCertificateError;

namespace nubrela {

class ConsoleRequestRules;

// A view of the browser as its toolkit item (WebEngineView) in the screen's page. The item's
// signal handlers report here, with plain values, and the answers go back to the browser as the
// item expects them.
class WebEngineBrowserView final : public QObject, public BrowserView {
    Q_OBJECT
public:
    WebEngineBrowserView(QObject *viewItem, QObject *channel, QQuickWebEngineProfile &profile,
                         ConsoleRequestRules &requestRules, BrowserCallbacks callbacks);

    void load(const BrowserRequest &request) override;
    bool canGoBack() const override;
    void goBack() override;
    void reload() override;
    void runScript(const QString &script) override;
    QCoro::Task<bool> callDevToolsMethod(QString method, QJsonObject parameters) override;
    void addScriptHandler(const QString &name, ScriptHandler handler) override;
    QString scriptHandlerBootstrap() const override;
    QObject *eventSink() override { return this; }

    void applySettings(const BrowserViewSettings &settings);

    // From the item: loadingChanged (status and error as the browser reports them).
    Q_INVOKABLE void loadingChanged(int status, int errorDomain, int errorCode, const QString &errorString);
    Q_INVOKABLE void loadProgressChanged(int percent);
    // navigationRequested (navigationType as the item gives it): false = the item rejects it.
    Q_INVOKABLE bool allowsNavigation(const QUrl &url, int navigationType, bool mainFrame);
    Q_INVOKABLE void newWindowRequested(const QUrl &url);
    // authenticationDialogRequested: answered here, so the credentials never pass through the page's
    // script engine.
    Q_INVOKABLE void authenticationRequested(QObject *request);
    // certificateError: true = the item accepts the certificate.
    Q_INVOKABLE bool acceptsCertificate(const QWebEngineCertificateError &error);

private:
    QPointer<QObject> m_item;
    QPointer<QQuickWebEngineProfile> m_profile;
    void reissueWithoutHeaders(const QUrl &url);

    ConsoleRequestRules &m_requestRules;
    BrowserCallbacks m_callbacks;
    // A redirect was stopped to be loaded afresh: the stopped navigation's end is not the page's.
    bool m_reissuing = false;
    ScriptHandlerHost m_handlers;
};

} // namespace nubrela
