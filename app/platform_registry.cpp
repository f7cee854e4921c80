#include "app/platform_registry.h"

#include "app/platform/fprintd_authenticator.h"
#include "app/platform/freedesktop_notifications.h"
#include "app/platform/keychain_secure_store.h"
#include "app/platform/launcher_entry_badge.h"
#include "app/platform/local_preferences_store.h"
#include "app/platform/package_info.h"
#include "app/platform/path_service.h"
#include "app/platform/sound_effect_player.h"
#include "app/platform/system_tray_icon.h"
#include "app/platform/unavailable_services.h"
#include "app/platform/url_launcher.h"
#include "app/platform/xdg_autostart.h"

#include <QTextStream>

#include <exception>
#include <functional>

namespace nubrela {

namespace {
// Runs one registration; any failure is reported and the stand-in is used instead.
template <typename Interface>
std::unique_ptr<Interface> attempt(const QString &name,
                                   const std::function<std::unique_ptr<Interface>()> &make,
                                   const std::function<std::unique_ptr<Interface>()> &standIn) {
    QString error;
    try {
        if (auto service = make()) return service;
        error = QStringLiteral("the service is not available on this system");
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    QTextStream(stdout) << PlatformRegistry::failureLine(name, error) << Qt::endl;
    return standIn();
}
} // namespace

// The file dialogs are borrowed and never deleted here; the other members are owned. Members are
// destroyed in reverse order of declaration, so the alert history goes before the preferences
// store that made it. Keep that order when adding members.
struct PlatformRegistry::Holder {
    FileDialogs *fileDialogs = nullptr;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<BadgeService> badge;
    std::unique_ptr<SecureStore> secureStore;
    std::unique_ptr<BiometricAuthenticator> biometric;
    std::unique_ptr<PackageInfo> packageInfo;
    std::unique_ptr<PathService> paths;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<AlertHistory> alertHistory;
    std::unique_ptr<UrlLauncher> urlLauncher;
    std::unique_ptr<TrayIcon> tray;
    std::unique_ptr<LoginStartup> loginStartup;
};

// Both texts go in through one arg() call, so a "%2" inside the service name would stay as it is.
// For "tray icon" and "unknown error" the line starts "nubrela: the tray icon could not be set up
// (unknown error)".
QString PlatformRegistry::failureLine(const QString &serviceName, const QString &error) {
    return QStringLiteral(
               "nubrela: the %1 could not be set up (%2); the program goes on without it, and what "
               "needs it says that it is not available")
        .arg(serviceName, error);
}

PlatformRegistry::PlatformRegistry(FileDialogs &fileDialogs, const Profile &profile)
    : m(std::make_unique<Holder>()) {
    // In the order the services depend on each other: device information (phones only, nothing
    // here), file selector and file dialogs (the main window's), embedded browser (checked by the
    // web console when it opens), then the ones below; share is used by nothing.
    m->fileDialogs = &fileDialogs;
    m->notifications = attempt<NotificationService>(
        QStringLiteral("desktop notifications"), [] { return std::make_unique<FreedesktopNotifications>(); },
        [] { return std::make_unique<UnavailableNotifications>(); });
    m->badge = attempt<BadgeService>(
        QStringLiteral("launcher badge"), [] { return std::make_unique<LauncherEntryBadge>(); },
        [] { return std::make_unique<UnavailableBadge>(); });
    // Capturing the profile by reference is enough: attempt() calls the factory before it returns,
    // while the constructor's argument still exists.
    m->secureStore = attempt<SecureStore>(
        QStringLiteral("secure store"),
        [&profile] { return std::make_unique<KeychainSecureStore>(profile.secureStoreServiceName()); },
        [] {
            return std::make_unique<UnavailableSecureStore>(
                QStringLiteral("the secure store is not available"));
        });
    m->biometric = attempt<BiometricAuthenticator>(
        QStringLiteral("biometric login"), [] { return std::make_unique<FprintdAuthenticator>(); },
        [] { return std::make_unique<UnavailableBiometric>(); });
    m->packageInfo = attempt<PackageInfo>(
        QStringLiteral("package information"), [] { return std::make_unique<BuiltPackageInfo>(); },
        [] { return std::make_unique<UnavailablePackageInfo>(); });
    m->paths = attempt<PathService>(
        QStringLiteral("folders"), [] { return std::make_unique<StandardPathService>(); },
        [] { return std::make_unique<UnavailablePaths>(); });
    m->preferences = attempt<PreferencesStore>(
        QStringLiteral("preferences"),
        [&profile] { return std::make_unique<LocalPreferencesStore>(profile); },
        [] { return std::make_unique<UnavailablePreferencesStore>(); });
    // The history lives in the alert database beside the unread lists.
    if (const auto *local = dynamic_cast<const LocalPreferencesStore *>(m->preferences.get()))
        m->alertHistory = local->makeAlertHistory();
    m->urlLauncher = attempt<UrlLauncher>(
        QStringLiteral("address launcher"), [] { return std::make_unique<DesktopUrlLauncher>(); },
        [] { return std::make_unique<UnavailableUrlLauncher>(); });
    // Whether a tray host is there is asked when the window closes; none is not a failure.
    m->tray = attempt<TrayIcon>(
        QStringLiteral("tray icon"), [] { return std::make_unique<SystemTrayIcon>(); },
        [] { return std::make_unique<UnavailableTrayIcon>(); });
    // The profile's name selects the entry file: an empty name gives nubrela.desktop, "work" gives
    // nubrela-work.desktop.
    m->loginStartup = attempt<LoginStartup>(
        QStringLiteral("start at login"),
        [&profile] {
            return std::make_unique<XdgAutostart>(XdgAutostart::defaultFolder(),
                                                  XdgAutostart::runningProgram(), profile.name());
        },
        [] { return std::make_unique<UnavailableLoginStartup>(); });
}

// Defined here, where Holder is complete, because deleting it through std::unique_ptr does not
// compile with only the header's forward declaration.
PlatformRegistry::~PlatformRegistry() = default;

// The result refers to objects the registry owns, so it must not be used after the registry is
// gone. The alert history is passed as a pointer because it can be null, and its users have to
// check.
PlatformServices PlatformRegistry::services() {
    return PlatformServices{
        .preferences = *m->preferences,
        .secureStore = *m->secureStore,
        .fileDialogs = *m->fileDialogs,
        .notifications = *m->notifications,
        .badge = *m->badge,
        .biometric = *m->biometric,
        .packageInfo = *m->packageInfo,
        .urlLauncher = *m->urlLauncher,
        .paths = *m->paths,
        .alertHistory = m->alertHistory.get(),
        .makeAlertSoundPlayer = []() -> std::unique_ptr<AlertSoundPlayer> {
            // Makes a new player at each call and gives it to the caller. It does not pass through
            // attempt(), so an exception from the constructor reaches that caller.
            return std::make_unique<SoundEffectPlayer>();
        },
        .tray = m->tray.get(),
        .loginStartup = m->loginStartup.get(),
    };
}

} // namespace nubrela
