/*
 * Takes the program from the splash to its first real screen: after a single-shot delay it loads
 * the configurations, then the PIN, then opens the home or PIN screen or stays here with a problem
 * to show. runStartupFlow and runWithEmptyList are two ways in that join in finishStartup.
 * m_isRunning lets one of them run at a time, and stopWith, openHome and openPinScreen clear it.
 * Waits can outlive the state, so a QPointer taken beforehand is checked before members are used
 * again.
 */
#include "app/screens/splash_screen_state.h"

#include "app/platform/biometric_authenticator.h"
#include "app/platform/package_info.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/pin_provider.h"
#include "app/screens/auto_direct_lookup.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"

#include <QPointer>

#include <exception>

namespace nubrela {

SplashScreenState::SplashScreenState(ScreenContext &context, QObject *parent)
    : QObject(parent)
    , m_ctx(context) {
    // Not awaited: the version text arrives on its own and neither delays nor stops the startup.
    loadInfo();
    // The flow never starts before the splash has been seen for its full delay.
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(m_ctx.services.durations().splashDelay);
    connect(&m_startTimer, &QTimer::timeout, this, [this] { runStartupFlow(); });
    m_startTimer.start();
}

void SplashScreenState::retry() {
    // While the timer is active the first run is still to come; starting here would cut the splash
    // delay short.
    if (m_startTimer.isActive()) return;
    runStartupFlow();
}

void SplashScreenState::continueWithEmptyList() {
    // Only an unreadable list may be given up for an empty one. A second call is ignored too,
    // since the run resets m_loadProblem to None.
    if (m_loadProblem != LoadProblem::ConfigurationsUnreadable) return;
    runWithEmptyList();
}

QCoro::Task<> SplashScreenState::loadInfo() {
    QPointer self = this;
    std::optional<PackageVersion> info;
    try {
        info = co_await m_ctx.services.platform().packageInfo.version();
    } catch (const std::exception &) {
        co_return; // the version line is simply not shown
    }
    if (!self || !info) co_return;
    // Version "1.4.0" with build "27" gives "1.4.0 (27)".
    m_versionText = QStringLiteral("%1 (%2)").arg(info->version, info->buildNumber);
    Q_EMIT changed();
}

QCoro::Task<> SplashScreenState::runStartupFlow() {
    if (m_isRunning) co_return;
    m_isRunning = true;
    m_biometricFailed = false;
    m_loadProblem = LoadProblem::None;
    Q_EMIT changed();

    QPointer self = this;
    const ConfigurationLoadResult loaded = co_await m_ctx.services.configurations().loadConfigurations();
    if (!self) co_return;
    if (!loaded.ok()) {
        // The two cases stay apart because only ConfigurationsUnreadable lets
        // continueWithEmptyList() through.
        stopWith(loaded.outcome == ConfigurationLoadResult::Outcome::unreadable
                     ? LoadProblem::ConfigurationsUnreadable
                     : LoadProblem::ConfigurationsUnavailable);
        co_return;
    }
    co_await finishStartup();
}

QCoro::Task<> SplashScreenState::runWithEmptyList() {
    if (m_isRunning) co_return;
    m_isRunning = true;
    m_loadProblem = LoadProblem::None;
    Q_EMIT changed();

    QPointer self = this;
    const bool goingOn = co_await m_ctx.services.configurations().continueWithEmptyList();
    if (!self) co_return;
    // After KeepAsideFailed, continueWithEmptyList() no longer passes its check; the way on is
    // retry(), which loads the list again.
    if (!goingOn) {
        stopWith(LoadProblem::KeepAsideFailed);
        co_return;
    }
    co_await finishStartup();
}

QCoro::Task<> SplashScreenState::finishStartup() {
    QPointer self = this;
    PinProvider &pins = m_ctx.services.pins();
    const SecureStoreResult pinLoaded = co_await pins.loadPin();
    if (!self) co_return;
    // Going on without knowing whether a PIN is set would skip the lock the operator asked for.
    if (!pinLoaded) {
        stopWith(LoadProblem::PinUnavailable);
        co_return;
    }

    const PreferencesStore &preferences = m_ctx.services.preferences();
    const std::optional<Configuration> autoDirect =
        autoDirectConfiguration(preferences, m_ctx.services.configurations().configurations());

    // An absent preference counts as off. A recognised operator goes home even when a PIN is set;
    // otherwise the PIN screen is the fallback, and with no PIN the splash stays with
    // m_biometricFailed until retry().
    if (preferences.readBool(store_keys::biometricLoginEnabled).value_or(false)) {
        const bool recognised = co_await tryBiometricAuth();
        if (!self) co_return;
        if (recognised) {
            openHome(autoDirect);
        } else if (!pins.hasPin()) {
            m_isRunning = false;
            m_biometricFailed = true;
            Q_EMIT changed();
        } else {
            openPinScreen();
        }
        co_return;
    }

    if (pins.hasPin())
        openPinScreen();
    else
        openHome(autoDirect);
}

QCoro::Task<bool> SplashScreenState::tryBiometricAuth() {
    QPointer self = this;
    BiometricAuthenticator &authenticator = m_ctx.services.platform().biometric;
    try {
        if (!co_await authenticator.isDeviceSupported()) co_return false;
        if (!self) co_return false;
        // Awaited inside the try, so a failure during authentication also ends as false and
        // finishStartup can still clear m_isRunning.
        co_return co_await authenticator.authenticate(
            m_ctx.services.tr(QStringLiteral("biometric_login_reason")));
    } catch (const std::exception &) {
        co_return false;
    }
}

void SplashScreenState::stopWith(LoadProblem problem) {
    // Cleared before the signal, so a listener that calls retry() from changed() is not turned
    // away.
    m_isRunning = false;
    m_loadProblem = problem;
    Q_EMIT changed();
}

// Each replacement ends this screen (the navigator destroys the state later), so nothing here
// touches the state after it.
void SplashScreenState::openHome(std::optional<Configuration> autoDirect) {
    m_isRunning = false;
    Q_EMIT changed();
    m_ctx.screens.replace(QStringLiteral("HomeScreen"), ScreenArgs{std::move(autoDirect)});
}

void SplashScreenState::openPinScreen() {
    m_isRunning = false;
    Q_EMIT changed();
    m_ctx.screens.replace(QStringLiteral("PinScreen"));
}

} // namespace nubrela
