#pragma once

#include "app/models/configuration.h"
#include "app/platform/secure_store.h"
#include "app/providers/configuration_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

#include <optional>

namespace nubrela {

struct ScreenContext;

// The first screen: the product's image and version while the stored systems and the PIN are
// read, then the way in — biometric login when it is switched on, the PIN screen when a PIN is
// set, else straight to the home screen. It replaces itself and never comes back.
class SplashScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator")
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString deviceText READ deviceText NOTIFY changed)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY changed)
    Q_PROPERTY(bool biometricFailed READ biometricFailed NOTIFY changed)
    // While the biometric login waits for the reader: the reason is shown with what the reader
    // expects, and the attempt can be cancelled.
    Q_PROPERTY(bool biometricPending READ biometricPending NOTIFY changed)
    Q_PROPERTY(QString biometricPromptText READ biometricPromptText NOTIFY changed)
    Q_PROPERTY(LoadProblem loadProblem READ loadProblem NOTIFY changed)
public:
    // Why start-up stopped before the way in was decided. The stored data is never changed by
    // the stop; the operator chooses how to go on. Capitalised, because QML reaches an enumerator
    // only by a capitalised name.
    enum class LoadProblem {
        None,
        ConfigurationsUnreadable,  // retry, or go on with an empty list (the old text kept aside)
        ConfigurationsUnavailable, // the secure store did not answer: retry only
        KeepAsideFailed,           // the unreadable text could not be kept aside: retry only
        PinUnavailable,            // without the PIN the lock cannot be honoured: retry only
    };
    Q_ENUM(LoadProblem)

    explicit SplashScreenState(ScreenContext &context, QObject *parent = nullptr);

    const QString &versionText() const { return m_versionText; }
    const QString &deviceText() const { return m_deviceText; }
    bool isRunning() const { return m_isRunning; }
    bool biometricFailed() const { return m_biometricFailed; }
    bool biometricPending() const { return m_biometricPending; }
    const QString &biometricPromptText() const { return m_biometricPromptText; }
    LoadProblem loadProblem() const { return m_loadProblem; }

    // The retry button, after a failed biometric login or a failed load.
    Q_INVOKABLE void retry();
    // Only after an unreadable list: start with no systems; the unreadable text stays aside.
    Q_INVOKABLE void continueWithEmptyList();
    // Ends the biometric attempt under way; it counts as a failed login.
    Q_INVOKABLE void cancelBiometric();
    // The window the splash is drawn in. Once its first frame is on screen, the delay's idle time
    // goes to the way in: the stores are read, and when no lock will be asked for, the home
    // screen is made out of sight, to be shown the moment the delay ends.
    Q_INVOKABLE void attachWindow(QObject *window);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void splashDrawn();

private:
    // What the way in needs from the stores; the PIN is read only after a good list.
    struct StoresRead {
        ConfigurationLoadResult configurations;
        std::optional<SecureStoreResult> pin;
    };
    // How the flow goes on once the stores have been read.
    enum class WayIn { homeFromTray, biometric, pin, home };

    QCoro::Task<> loadInfo();
    QCoro::Task<StoresRead> readStores();
    QCoro::Task<StoresRead> readAheadOfTheDelay();
    QCoro::Task<> runStartupFlow();
    QCoro::Task<> runWithEmptyList();
    // Decides the way in from the PIN's reading; runs with m_isRunning set.
    QCoro::Task<> finishStartup(SecureStoreResult pinLoaded);
    WayIn wayIn() const;
    std::optional<Configuration> autoDirect() const;
    QCoro::Task<bool> tryBiometricAuth();
    void stopWith(LoadProblem problem);
    void openHome(std::optional<Configuration> autoDirect);
    void openPinScreen();

    ScreenContext &m_ctx;
    QTimer m_startTimer;
    std::optional<QCoro::Task<StoresRead>> m_readAhead;
    bool m_readAheadBegun = false; // once per splash: later frames start nothing
    QPointer<QObject> m_homeAhead; // the home screen made out of sight, until shown
    QString m_versionText;
    QString m_deviceText; // filled only on phones, so it stays empty on the desktop
    bool m_isRunning = false;
    bool m_biometricFailed = false;
    bool m_biometricPending = false;
    QString m_biometricPromptText;
    LoadProblem m_loadProblem = LoadProblem::None;
};

} // namespace nubrela
