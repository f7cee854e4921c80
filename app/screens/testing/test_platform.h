#pragma once

#include "app/platform/biometric_authenticator.h"
#include "app/platform/package_info.h"
#include "app/platform/path_service.h"
#include "app/platform/testing/fake_alert_sound_player.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_file_dialogs.h"
#include "app/platform/testing/fake_notification_service.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/platform/url_launcher.h"
#include "app/screens/services.h"
#include "app/screens/testing/fake_dialog_presenter.h"
#include "app/screens/testing/fake_navigator.h"

#include <QCoro/QCoroTimer>
#include <QList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace nubrela::testing {

// Answers at once with `supported` and `succeeds`, telling the prompts in `prompts` first; with
// `holdOpen` an attempt waits until answerWith() or cancel(), with `holdSupport` the support
// question until it is cleared.
class FakeBiometricAuthenticator final : public BiometricAuthenticator {
public:
    QCoro::Task<bool> isDeviceSupported() override {
        ++supportQueries;
        while (holdSupport) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return supported;
    }
    QCoro::Task<bool> authenticate(QString reason, PromptHandler onPrompt) override {
        reasons.append(reason);
        if (onPrompt)
            for (const BiometricPrompt prompt : prompts) onPrompt(prompt);
        if (!holdOpen) co_return succeeds;
        m_waiting = true;
        // Polled rather than awaited on a signal: this fake is no QObject.
        while (!m_answer) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        m_waiting = false;
        const bool recognised = *m_answer;
        m_answer.reset();
        co_return recognised;
    }
    void cancel() override {
        ++cancels;
        if (m_waiting) m_answer = false;
    }
    void answerWith(bool recognised) { m_answer = recognised; }
    bool waiting() const { return m_waiting && !m_answer; }

    bool supported = true;
    bool succeeds = true;
    bool holdOpen = false;
    bool holdSupport = false;
    QList<BiometricPrompt> prompts;
    int supportQueries = 0;
    int cancels = 0;
    QStringList reasons;

private:
    bool m_waiting = false;
    std::optional<bool> m_answer;
};

class FakePackageInfo final : public PackageInfo {
public:
    // A copy: QCoro moves what co_return names, which would empty the member.
    QCoro::Task<std::optional<PackageVersion>> version() override {
        co_return std::optional<PackageVersion>(answer);
    }
    std::optional<PackageVersion> answer = PackageVersion{QStringLiteral("1.1.2"), QStringLiteral("17")};
};

class FakeUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl &url) override {
        launched.append(url);
        return true;
    }
    QList<QUrl> launched;
};

class TemporaryPathService final : public PathService {
public:
    QString applicationSupportFolder() override { return folder.path(); }
    QTemporaryDir folder;
};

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
    int soundPlayersMade = 0;
    FakeAlertSoundPlayer *lastSoundPlayer = nullptr;

    PlatformServices services() {
        return PlatformServices{
            .preferences = preferences,
            .secureStore = secureStore,
            .fileDialogs = fileDialogs,
            .notifications = notifications,
            .badge = badge,
            .biometric = biometric,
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
        };
    }
};

} // namespace nubrela::testing
