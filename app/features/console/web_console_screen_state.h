#pragma once

#include "app/features/console/web_view_controls.h"
#include "app/models/configuration.h"
#include "app/platform/browser/browser_platform.h"
#include "app/platform/speech_service.h"
#include "app/screens/screen_factory.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <memory>
#include <optional>

namespace nubrela {

class BrowserWarmUp;

// What the console is built on: the embedded browser and the screen's own text-to-speech client,
// and where an environment made ahead for it may wait, and where it goes back to when the console
// closes (none: the console makes its own and disposes of it).
struct WebConsoleScreenParts {
    BrowserPlatform &browser;
    std::unique_ptr<SpeechService> tts;
    BrowserWarmUp *warmUp = nullptr;
};

// The product's parts: Qt WebEngine with its warm-up, and the process's speech-dispatcher engine.
WebConsoleScreenParts productWebConsoleScreenParts(const Durations &durations);
// The console's warm-up while an open is likely: the system's browser environment made while the
// pointer is on its card or its status check runs, on the warm-up the console then takes it from.
ScreenFactory::Preparation webConsolePreparation(BrowserPlatform &browser, BrowserWarmUp &warmUp);
// That preparation on the product's parts.
ScreenFactory::Preparation productWebConsolePreparation(const Durations &durations);
// The trust a system's browser environment is used under: its pinned key as last read.
QByteArray consoleEnvironmentTrust(Services &services, const Configuration &config);

// The web console of one system in the embedded browser: logged in through the console's login
// address, with exit (which logs out), back, reload and home, a bar that can hide itself, and the
// page's speech spoken by the operating system. The screen leaves only through logoutAndClose.
class WebConsoleScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool isInitializing READ isInitializing NOTIFY changed)
    Q_PROPERTY(bool hasInitError READ hasInitError NOTIFY changed)
    Q_PROPERTY(QString initError READ initError NOTIFY changed)
    Q_PROPERTY(bool environmentReady READ environmentReady NOTIFY environmentChanged)
    Q_PROPERTY(QObject *profile READ profile NOTIFY environmentChanged)
    Q_PROPERTY(bool hasLoadError READ hasLoadError NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY changed)
    Q_PROPERTY(bool isClosing READ isClosing NOTIFY changed)
    Q_PROPERTY(bool closeAllowed READ closeAllowed NOTIFY changed)
    Q_PROPERTY(nubrela::WebViewControls *controls READ controls CONSTANT)
    Q_PROPERTY(int barHeight READ barHeight CONSTANT)
    Q_PROPERTY(int slideDurationMs READ slideDurationMs CONSTANT)
public:
    static constexpr int kBarHeight = 36;
    static constexpr int kSlideDurationMs = 200;

    WebConsoleScreenState(ScreenContext &context, Configuration configuration, WebConsoleScreenParts parts,
                          QObject *parent = nullptr);
    ~WebConsoleScreenState() override;

    QString name() const { return m_config.name(); }
    bool isInitializing() const { return m_isInitializing; }
    bool hasInitError() const { return m_initError.has_value(); }
    QString initError() const { return m_initError.value_or(QString()); }
    bool environmentReady() const { return m_browserEnvironment && !m_isInitializing && !m_initError; }
    QObject *profile() const;
    bool hasLoadError() const { return m_loadError.has_value(); }
    QString loadError() const { return m_loadError.value_or(QString()); }
    double loadProgress() const { return m_loadProgress; }
    bool isClosing() const { return m_isClosing; }
    bool closeAllowed() const { return m_closeAllowed; }
    WebViewControls *controls() { return &m_controls; }
    int barHeight() const { return kBarHeight; }
    int slideDurationMs() const { return kSlideDurationMs; }
    const Configuration &configuration() const { return m_config; }

    // The page is on screen: speech defaults, the auto-hide setting and the browser's start-up.
    Q_INVOKABLE void shown();
    // "Riprova" of the start-up panel.
    Q_INVOKABLE void retryInitialization();
    // The page's browser item exists: it becomes the view, and its events go to the object returned.
    Q_INVOKABLE QObject *attachView(QObject *viewItem, QObject *channel);

    Q_INVOKABLE void goHome() { goHomeFlow(); }
    Q_INVOKABLE void goBack() { goBackFlow(); }
    Q_INVOKABLE void reload() { reloadFlow(); }
    // Exit, and every back request of the navigation system.
    Q_INVOKABLE void logoutAndClose() { logoutAndCloseFlow(); }

Q_SIGNALS:
    void changed();
    void environmentChanged();
    void logoutLoadEnded();

private:
    void loadAutoHideSetting();
    QCoro::Task<> startBrowser();
    QCoro::Task<> goHomeFlow();
    QCoro::Task<> goBackFlow();
    QCoro::Task<> reloadFlow();
    QCoro::Task<> logoutAndCloseFlow();

    BrowserCallbacks browserCallbacks();
    void onLoadStarted();
    void onLoadStopped();
    void onLoadError(bool mainFrame, const BrowserLoadError &error);
    bool onNavigationDecision(const QUrl &url);
    void onNewWindowRequested(const QUrl &url);
    std::optional<BrowserCredentials> onAuthenticationChallenge(const QUrl &url);
    bool onCertificateError(const QString &host, int port, const QList<QSslCertificate> &chain) const;
    void openExternally(const QUrl &url);
    void loadLoginPage();
    void injectSpeechScript();

    ScreenContext &m_ctx;
    const Configuration m_config;
    BrowserPlatform &m_browser;
    std::unique_ptr<SpeechService> m_tts;
    BrowserWarmUp *m_warmUp = nullptr;
    WebViewControls m_controls;

    std::unique_ptr<BrowserEnvironment> m_browserEnvironment;
    QString m_userDataFolder;                   // of m_browserEnvironment
    QByteArray m_environmentTrust;              // what m_browserEnvironment has been used under
    std::unique_ptr<BrowserView> m_browserView; // before the environment is disposed
    bool m_shown = false;
    bool m_isInitializing = true;
    bool m_closeAllowed = false;
    bool m_isClosing = false;
    bool m_logoutIssued = false;
    bool m_logoutStarted = false;
    bool m_challengeAnswered = false; // in the current page load
    double m_loadProgress = 0.0;
    std::optional<QString> m_initError;
    std::optional<QString> m_loadError;
};

} // namespace nubrela
