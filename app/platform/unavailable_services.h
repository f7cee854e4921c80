/*
 * Implements the platform interfaces without touching the platform: coroutines finish without
 * waiting and give the interface's own form of failure, be it false, an empty optional or a result
 * with a reason. Callers can hold one like any other service and take their usual failure path.
 * Only the secure store carries data of its own, the reason it was built with.
 */
#pragma once

#include "app/platform/badge_service.h"
#include "app/platform/biometric_authenticator.h"
#include "app/platform/file_dialogs.h"
#include "app/platform/login_startup.h"
#include "app/platform/notification_service.h"
#include "app/platform/package_info.h"
#include "app/platform/path_service.h"
#include "app/platform/preferences_store.h"
#include "app/platform/secure_store.h"
#include "app/platform/tray_icon.h"
#include "app/platform/url_launcher.h"

namespace nubrela {

// Stand-ins for platform services whose registration failed: every operation fails, so the
// application still starts and each feature fails where it is used.

class UnavailablePreferencesStore final : public PreferencesStore {
public:
    // Looks the same as a key that was never stored, so the caller's default applies:
    // TrayPresence, for one, takes its option as off.
    std::optional<bool> readBool(const QString &) const override { return std::nullopt; }
    std::optional<QString> readText(const QString &) const override { return std::nullopt; }
    QCoro::Task<bool> writeBool(QString, bool) override { co_return false; }
    QCoro::Task<bool> writeText(QString, QString) override { co_return false; }
    QCoro::Task<bool> remove(QString) override { co_return false; }
    QCoro::Task<StoreReadResult> readTexts(QStringList keys) override {
        // Unlike the single reads, this result can tell failure from absence. It still holds one
        // empty value per key, so three keys give three values and matching by position works.
        StoreReadResult result{true, StoreFailure::other, {}};
        for (qsizetype i = 0; i < keys.size(); ++i) result.values.append(std::nullopt);
        co_return result;
    }
};

class UnavailableSecureStore final : public SecureStore {
public:
    // The reason is fixed here and goes out with every failed read, write and removal.
    explicit UnavailableSecureStore(QString reason)
        : m_reason(std::move(reason)) {}
    // A failure rather than nothingStored(), so the caller can tell an unusable store from an
    // empty one.
    QCoro::Task<SecureReadResult> read(QString) override { co_return SecureReadResult::failure(m_reason); }
    QCoro::Task<SecureStoreResult> write(QString, QString) override {
        co_return SecureStoreResult::failure(m_reason);
    }
    QCoro::Task<SecureStoreResult> remove(QString) override {
        co_return SecureStoreResult::failure(m_reason);
    }

private:
    QString m_reason;
};

// An empty optional is also what a cancelled dialog gives, so to the caller it looks as if the
// operator had chosen no file.
class UnavailableFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFile(FileDialogRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> openFile(FileDialogRequest) override { co_return std::nullopt; }
};

class UnavailableNotifications final : public NotificationService {
public:
    QCoro::Task<StartResult> start() override { co_return StartResult::failed; }
    QCoro::Task<bool> show(int, QString, QString, QString) override { co_return false; }
};

class UnavailableBadge final : public BadgeService {
public:
    QCoro::Task<bool> isSupported() override { co_return false; }
    QCoro::Task<bool> setCount(int) override { co_return false; }
};

// The prompt handler is never called, and as no prompt is ever open, cancel() has nothing to stop.
class UnavailableBiometric final : public BiometricAuthenticator {
public:
    QCoro::Task<bool> isDeviceSupported() override { co_return false; }
    QCoro::Task<bool> authenticate(QString, PromptHandler) override { co_return false; }
    void cancel() override {}
};

class UnavailablePackageInfo final : public PackageInfo {
public:
    QCoro::Task<std::optional<PackageVersion>> version() override { co_return std::nullopt; }
};

class UnavailablePaths final : public PathService {
public:
    // The empty text means there is no folder; check for it before building a file path from it.
    QString applicationSupportFolder() override { return {}; }
};

class UnavailableUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl &) override { return false; }
};

// No tray host: closing the window ends the program.
class UnavailableTrayIcon final : public TrayIcon {
public:
    bool isAvailable() const override { return false; }
    // TrayPresence does not get here: with isAvailable() false it calls hide() instead.
    void show(Look, const QString &, const QString &, const QString &) override {}
    void hide() override {}
};

// No entry can be written; none is there to remove.
class UnavailableLoginStartup final : public LoginStartup {
public:
    bool isEnabled() const override { return false; }
    bool enable(bool) override { return false; }
    bool disable() override { return true; }
};

} // namespace nubrela
