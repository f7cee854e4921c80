#pragma once

#include "app/models/durations.h"

#include <QObject>

#include <functional>
#include <memory>

namespace nubrela {

class AlertHistory;
class AlertHistoryRetention;
class AlertMutes;
class AlertNotifications;
class AlertSoundPlayer;
class AlertTracking;
class BadgeService;
class BiometricAuthenticator;
class ConfigurationProvider;
class FileDialogs;
class LanguageProvider;
class LoginStartup;
class NotificationService;
class PackageInfo;
class PathService;
class PinProvider;
class PreferencesStore;
class SecureStore;
class Translations;
class TrayIcon;
class TrayPresence;
class UrlLauncher;

// The platform services as registered at start-up. A service whose registration failed is
// replaced by one whose every operation fails, so callers never meet a missing service.
struct PlatformServices {
    PreferencesStore &preferences;
    SecureStore &secureStore;
    FileDialogs &fileDialogs;
    NotificationService &notifications;
    BadgeService &badge;
    BiometricAuthenticator &biometric;
    PackageInfo &packageInfo;
    UrlLauncher &urlLauncher;
    PathService &paths;
    // Every alert received; null where the alert database cannot be used.
    AlertHistory *alertHistory = nullptr;
    // A new beep player for a home screen; null where this build has no audio.
    std::function<std::unique_ptr<AlertSoundPlayer>()> makeAlertSoundPlayer;
    // Null where the platform has none: closing the window then ends the program, and the
    // program cannot start itself at login.
    TrayIcon *tray = nullptr;
    LoginStartup *loginStartup = nullptr;
};

// Everything a screen's state may use: the platform services, the three shared stores (each made
// the first time a screen asks for it, then kept for the whole run), the current translations,
// the process-wide alert services and the product's durations.
// Deliberately without Q_OBJECT: its tr() would be Qt's own and take a translation key as a
// source text.
class Services : public QObject {
public:
    explicit Services(PlatformServices platform, Durations durations = {}, QObject *parent = nullptr);
    ~Services() override;

    const PlatformServices &platform() const { return m_platform; }
    PreferencesStore &preferences() const { return m_platform.preferences; }
    SecureStore &secureStore() const { return m_platform.secureStore; }
    const Durations &durations() const { return m_durations; }

    ConfigurationProvider &configurations();
    PinProvider &pins();
    LanguageProvider &language();
    Translations &translations();
    QString tr(const QString &key) { return translateKey(key); }
    QString tr(const char *key) { return translateKey(QString::fromUtf8(key)); }

    AlertTracking &alertTracking();
    AlertNotifications &alertNotifications();
    TrayPresence &trayPresence();
    AlertMutes &alertMutes();
    // Null where there is no history.
    AlertHistory *alertHistory() const { return m_platform.alertHistory; }
    AlertHistoryRetention *alertHistoryRetention();

private:
    QString translateKey(const QString &key);

    PlatformServices m_platform;
    Durations m_durations;
    std::unique_ptr<ConfigurationProvider> m_configurations;
    std::unique_ptr<PinProvider> m_pins;
    std::unique_ptr<LanguageProvider> m_language;
    std::unique_ptr<Translations> m_translations;
    std::unique_ptr<AlertTracking> m_alertTracking;
    // Before the notifications that consult it, so it goes after them.
    std::unique_ptr<AlertMutes> m_alertMutes;
    std::unique_ptr<AlertNotifications> m_alertNotifications;
    std::unique_ptr<TrayPresence> m_trayPresence;
    std::unique_ptr<AlertHistoryRetention> m_historyRetention;
};

} // namespace nubrela
