#pragma once

#include "app/models/request_header.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QObject;

namespace nubrela {

// The embedded browser as the web console uses it: the runtime, an environment (a profile kept in
// a user-data folder), and views with their settings, callbacks and operations.

struct BrowserRequest {
    QUrl url;
    RequestHeaders headers; // sent with this request only, never with what the page loads itself
};

struct BrowserViewSettings {
    QString userAgent;
    bool javaScriptEnabled = true;
    bool javaScriptCanOpenWindows = true;
    bool supportMultipleWindows = true; // new-window requests reach the callback, no window opens
    bool interceptNavigation = true;    // every navigation is first put to the navigation decision
};

struct BrowserLoadError {
    // answeredWithErrorStatus: the server answered (404, 500, a refused login ...) and its page is shown.
    enum class Type { connectionAborted, certificate, answeredWithErrorStatus, other };
    Type type = Type::other;
    QString description;
};

struct BrowserCredentials {
    QString user;
    QString password;
};

struct BrowserCallbacks {
    std::function<void()> loadStarted;
    std::function<void()> loadStopped;
    std::function<void(bool mainFrame, const BrowserLoadError &error)> loadError;
    std::function<void(int percent)> progressChanged;
    // True lets the navigation go on.
    std::function<bool(const QUrl &url)> navigationDecision;
    // The browser opens no window of its own for it.
    std::function<void(const QUrl &url)> newWindowRequested;
    // Credentials to answer the challenge of the request to url with (never kept), or nullopt to
    // cancel it.
    std::function<std::optional<BrowserCredentials>(const QUrl &url)> authenticationChallenge;
    // True accepts a certificate that failed verification; chain is what the server presented,
    // its own certificate first.
    std::function<bool(const QString &host, int port, const QList<QSslCertificate> &chain)> certificateError;
};

using ScriptHandler = std::function<void(const QJsonArray &arguments)>;

class BrowserView {
public:
    virtual ~BrowserView() = default;

    virtual void load(const BrowserRequest &request) = 0;
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;
    virtual void reload() = 0;
    // Runs a script in the current page; nothing is reported back.
    virtual void runScript(const QString &script) = 0;
    // The browser's developer-protocol methods the console uses; false for a method it lacks or
    // a call that failed.
    virtual QCoro::Task<bool> callDevToolsMethod(QString method, QJsonObject parameters) = 0;
    // A handler the page reaches as nubrelaBridge.callHandler(name, ...); it lives as long as the
    // view, across navigations. The page side is set up by scriptHandlerBootstrap().
    virtual void addScriptHandler(const QString &name, ScriptHandler handler) = 0;
    // The script that gives the current page its side of the handlers.
    virtual QString scriptHandlerBootstrap() const = 0;
    // The object the view item reports its events to (see WebConsoleScreen.qml).
    virtual QObject *eventSink() = 0;
};

class BrowserEnvironment {
public:
    // Disposing ends the profile once the views that use it are gone.
    virtual ~BrowserEnvironment() = default;

    // The view's own object (the toolkit's browser item) becomes a view of this environment, with
    // the first request already on its way. viewItem and channel are the view's toolkit objects.
    virtual std::unique_ptr<BrowserView> createView(QObject *viewItem, QObject *channel,
                                                    const BrowserViewSettings &settings,
                                                    const BrowserRequest &initialRequest,
                                                    BrowserCallbacks callbacks) = 0;
    // What the view item is configured with (the toolkit's profile object).
    virtual QObject *profileObject() = 0;
};

class BrowserPlatform {
public:
    virtual ~BrowserPlatform() = default;

    // The installed runtime's version, or nullopt when there is none.
    virtual std::optional<QString> runtimeVersion() = 0;
    // A new environment on that user-data folder, or the reason it could not be made.
    virtual QCoro::Task<std::variant<std::unique_ptr<BrowserEnvironment>, QString>>
    createEnvironment(QString userDataFolder, QStringList additionalArguments) = 0;
};

} // namespace nubrela
