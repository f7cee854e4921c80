#include "app/features/lock/splash_screen_state.h"

#include "app/features/lock/auto_direct_lookup.h"
#include "app/models/log_categories.h"
#include "app/models/version_text.h"
#include "app/platform/biometric_authenticator.h"
#include "app/platform/package_info.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/platform/tray_presence.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/pin_provider.h"
#include "app/screens/navigator.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"

#include <QPointer>

#include <exception>

namespace nubrela {

namespace {

QString promptKey(BiometricPrompt prompt) {
    switch (prompt) {
    case BiometricPrompt::placeFinger: return QStringLiteral("biometric_place_finger");
    case BiometricPrompt::swipeFinger: return QStringLiteral("biometric_swipe_finger");
    case BiometricPrompt::placeAgain: return QStringLiteral("biometric_place_again");
    case BiometricPrompt::swipeAgain: return QStringLiteral("biometric_swipe_again");
    case BiometricPrompt::swipeTooShort: return QStringLiteral("biometric_swipe_too_short");
    case BiometricPrompt::fingerNotCentered: return QStringLiteral("biometric_finger_not_centered");
    case BiometricPrompt::removeAndRetry: return QStringLiteral("biometric_remove_and_retry");
    case BiometricPrompt::noMatch: return QStringLiteral("biometric_no_match");
    }
    return QString();
}

} // namespace

SplashScreenState::SplashScreenState(ScreenContext &context, QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_startTimer(this) {
    loadInfo();
    // The flow never starts before the splash has been seen for its full delay.
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(m_ctx.services.durations().splashDelay);
    connect(&m_startTimer, &QTimer::timeout, this, [this] { runStartupFlow(); });
    m_startTimer.start();
}

void SplashScreenState::retry() {
    if (m_startTimer.isActive()) return;
    runStartupFlow();
}

void SplashScreenState::cancelBiometric() {
    if (m_biometricPending) m_ctx.services.platform().biometric.cancel();
}

void SplashScreenState::continueWithEmptyList() {
    if (m_loadProblem != LoadProblem::ConfigurationsUnreadable) return;
    runWithEmptyList();
}

QCoro::Task<> SplashScreenState::loadInfo() {
    const StillShown self(this);
    std::optional<PackageVersion> info;
    try {
        info = co_await m_ctx.services.platform().packageInfo.version();
    } catch (const std::exception &) {
        qCWarning(lcScreens).noquote() << "version not read:" << currentExceptionText();
        co_return; // the version line is simply not shown
    }
    if (!self || !info) co_return;
    m_versionText = nubrela::versionText(info->version, info->buildNumber);
    Q_EMIT changed();
}

void SplashScreenState::attachWindow(QObject *window) {
    if (!window) return;
    // The scene graph may signal a frame from its render thread: the reading starts on ours.
    connect(window, SIGNAL(frameSwapped()), this, SLOT(splashDrawn()), Qt::QueuedConnection);
}

// Not before the first frame: the reading and the home screen's making hold this thread, and the
// splash must not wait for them to appear.
void SplashScreenState::splashDrawn() {
    if (m_readAheadBegun || !m_startTimer.isActive()) return;
    m_readAheadBegun = true;
    m_readAhead = readAheadOfTheDelay();
}

QCoro::Task<SplashScreenState::StoresRead> SplashScreenState::readStores() {
    const StillShown self(this);
    // Each wait a statement of its own: GCC 12 mishandles a wait inside an initialiser.
    const ConfigurationLoadResult configurations =
        co_await m_ctx.services.configurations().loadConfigurations();
    if (!self || !configurations.ok()) co_return StoresRead{configurations, std::nullopt};
    const SecureStoreResult pin = co_await m_ctx.services.pins().loadPin();
    co_return StoresRead{configurations, pin};
}

// Only what the flow would do anyway, earlier and unseen: a problem is shown, and the way in
// taken, when the delay is over. The home screen is made ahead only when it will come without a
// lock, so nothing of it exists while a PIN or a fingerprint is still to be given.
QCoro::Task<SplashScreenState::StoresRead> SplashScreenState::readAheadOfTheDelay() {
    const StillShown self(this);
    StoresRead read = co_await readStores();
    if (!self || !m_startTimer.isActive() || !read.pin || !*read.pin) co_return read;
    if (wayIn() != WayIn::home || autoDirect()) co_return read;
    if (QObject *home = m_ctx.screens.make(QStringLiteral("HomeScreen"))) {
        m_homeAhead = home;
        m_ctx.navigator.preparePage(QStringLiteral("HomeScreen"), home);
    }
    co_return read;
}

QCoro::Task<> SplashScreenState::runStartupFlow() {
    if (m_isRunning) co_return;
    m_isRunning = true;
    m_biometricFailed = false;
    m_loadProblem = LoadProblem::None;
    Q_EMIT changed();

    const StillShown self(this);
    // The reading begun during the delay serves the first flow only; a retry reads again.
    std::optional<QCoro::Task<StoresRead>> ahead = std::move(m_readAhead);
    m_readAhead.reset();
    StoresRead read;
    // Not a conditional expression of two waits: GCC 12 destroys such a result twice.
    if (ahead)
        read = co_await std::move(*ahead);
    else
        read = co_await readStores();
    if (!self) co_return;
    if (!read.configurations.ok()) {
        stopWith(read.configurations.outcome == ConfigurationLoadResult::Outcome::unreadable
                     ? LoadProblem::ConfigurationsUnreadable
                     : LoadProblem::ConfigurationsUnavailable);
        co_return;
    }
    co_await finishStartup(*read.pin);
}

QCoro::Task<> SplashScreenState::runWithEmptyList() {
    if (m_isRunning) co_return;
    m_isRunning = true;
    m_loadProblem = LoadProblem::None;
    Q_EMIT changed();

    const StillShown self(this);
    const bool goingOn = co_await m_ctx.services.configurations().continueWithEmptyList();
    if (!self) co_return;
    if (!goingOn) {
        stopWith(LoadProblem::KeepAsideFailed);
        co_return;
    }
    const SecureStoreResult pinLoaded = co_await m_ctx.services.pins().loadPin();
    if (!self) co_return;
    co_await finishStartup(pinLoaded);
}

SplashScreenState::WayIn SplashScreenState::wayIn() const {
    // Started hidden in the tray: watching begins at once; the lock (and any auto-direct console)
    // waits for the operator to open the window, which starts this flow again.
    if (m_ctx.services.trayPresence().windowHidden()) return WayIn::homeFromTray;
    if (m_ctx.services.preferences().readBool(store_keys::biometricLoginEnabled).value_or(false))
        return WayIn::biometric;
    return m_ctx.services.pins().hasPin() ? WayIn::pin : WayIn::home;
}

std::optional<Configuration> SplashScreenState::autoDirect() const {
    return autoDirectConfiguration(m_ctx.services.preferences(),
                                   m_ctx.services.configurations().configurations());
}

QCoro::Task<> SplashScreenState::finishStartup(SecureStoreResult pinLoaded) {
    const StillShown self(this);
    // Going on without knowing whether a PIN is set would skip the lock the operator asked for.
    if (!pinLoaded) {
        stopWith(LoadProblem::PinUnavailable);
        co_return;
    }

    switch (wayIn()) {
    case WayIn::homeFromTray: openHome(std::nullopt); co_return;
    case WayIn::pin: openPinScreen(); co_return;
    case WayIn::home: openHome(autoDirect()); co_return;
    case WayIn::biometric: break;
    }

    const std::optional<Configuration> direct = autoDirect();
    const bool recognised = co_await tryBiometricAuth();
    if (!self) co_return;
    if (recognised) {
        openHome(direct);
    } else if (!m_ctx.services.pins().hasPin()) {
        m_isRunning = false;
        m_biometricFailed = true;
        Q_EMIT changed();
    } else {
        openPinScreen();
    }
}

QCoro::Task<bool> SplashScreenState::tryBiometricAuth() {
    const StillShown self(this);
    BiometricAuthenticator &authenticator = m_ctx.services.platform().biometric;
    bool recognised = false;
    try {
        if (!co_await authenticator.isDeviceSupported()) co_return false;
        if (!self) co_return false;
        m_biometricPending = true;
        m_biometricPromptText.clear();
        Q_EMIT changed();
        // The reader may speak up after this screen has gone; then nobody listens.
        const QPointer<SplashScreenState> listener(this);
        const auto showPrompt = [listener](BiometricPrompt prompt) {
            if (!listener) return;
            listener->m_biometricPromptText = listener->m_ctx.services.tr(promptKey(prompt));
            Q_EMIT listener->changed();
        };
        recognised = co_await authenticator.authenticate(
            m_ctx.services.tr(QStringLiteral("biometric_login_reason")), showPrompt);
    } catch (const std::exception &) {
        qCWarning(lcScreens).noquote() << "fingerprint login failed:" << currentExceptionText();
        recognised = false;
    }
    if (self) {
        m_biometricPending = false;
        m_biometricPromptText.clear();
        Q_EMIT changed();
    }
    co_return recognised;
}

void SplashScreenState::stopWith(LoadProblem problem) {
    m_isRunning = false;
    m_loadProblem = problem;
    Q_EMIT changed();
}

// Each replacement ends this screen (the navigator destroys the state later), so nothing here
// touches the state after it.
void SplashScreenState::openHome(std::optional<Configuration> autoDirect) {
    m_isRunning = false;
    Q_EMIT changed();
    const QString home = QStringLiteral("HomeScreen");
    // The one made ahead was made without an auto-direct system; any other replacement throws it away.
    if (m_homeAhead && !autoDirect)
        m_ctx.navigator.replace(home, m_homeAhead);
    else
        m_ctx.screens.replace(home, ScreenArgs{std::move(autoDirect)});
}

void SplashScreenState::openPinScreen() {
    m_isRunning = false;
    Q_EMIT changed();
    m_ctx.screens.replace(QStringLiteral("PinScreen"));
}

} // namespace nubrela
