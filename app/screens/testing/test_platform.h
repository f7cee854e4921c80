#pragma once

#include "app/platform/testing/fake_alert_sound_player.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_biometric_authenticator.h"
#include "app/platform/testing/fake_file_dialogs.h"
#include "app/platform/testing/fake_login_startup.h"
#include "app/platform/testing/fake_notification_service.h"
#include "app/platform/testing/fake_package_info.h"
#include "app/platform/testing/fake_path_service.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/platform/testing/fake_tray_icon.h"
#include "app/platform/testing/fake_url_launcher.h"
#include "app/screens/services.h"
#include "app/screens/testing/fake_dialog_presenter.h"
#include "app/screens/testing/fake_navigator.h"

#include <memory>

namespace nubrela::testing {

// Every platform service as an in-memory fake, and the screens' context built on them: what a
// screen-state test needs to run the real state classes without a window or a store.
struct TestPlatform {
    FakePreferencesStore preferences;
    FakeSecureStore secureStore;
    FakeFileDialogs fileDialogs;
    FakeNotificationService notifications;
    FakeBadgeService badge;
    FakeBiometricAuthenticator biometric;
    FakePackageInfo packageInfo;
    FakeUrlLauncher urlLauncher;
    TemporaryPathService paths;
    // None unless a test gives one (the real history on a temporary database, usually).
    AlertHistory *alertHistory = nullptr;
    FakeTrayIcon tray;
    FakeLoginStartup loginStartup;
    // A test's own authenticator in place of `biometric`, when set.
    BiometricAuthenticator *biometricInUse = nullptr;
    int soundPlayersMade = 0;
    FakeAlertSoundPlayer *lastSoundPlayer = nullptr;

    PlatformServices services() {
        return PlatformServices{
            .preferences = preferences,
            .secureStore = secureStore,
            .fileDialogs = fileDialogs,
            .notifications = notifications,
            .badge = badge,
            .biometric = biometricInUse ? *biometricInUse : biometric,
            .packageInfo = packageInfo,
            .urlLauncher = urlLauncher,
            .paths = paths,
            .alertHistory = alertHistory,
            .makeAlertSoundPlayer = [this]() -> std::unique_ptr<AlertSoundPlayer> {
                auto player = std::make_unique<FakeAlertSoundPlayer>();
                ++soundPlayersMade;
                lastSoundPlayer = player.get();
                return player;
            },
            .tray = &tray,
            .loginStartup = &loginStartup,
        };
    }
};

} // namespace nubrela::testing
