/*
 * Clears a named profile in a fixed order: secure store entries, preferences folder, data folder.
 * The first step that fails ends the run with its reason, and what was removed before it stays
 * removed.
 */
#include "tools/demo-config/profile_reset.h"

#include "app/platform/keychain_secure_store.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/store_keys.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace nubrela::demo {

namespace {

bool removeFolder(const QString &path) {
    // A folder that is not there counts as removed, so a profile without one can still be reset.
    QDir folder(path);
    return !folder.exists() || folder.removeRecursively();
}

} // namespace

QCoro::Task<QString> resetProfile(Profile profile) {
    if (profile.isStandard()) co_return QStringLiteral("the standard profile is never reset");
    KeychainSecureStore secure(profile.secureStoreServiceName());
    for (const QLatin1String key : {store_keys::configurations, store_keys::configurationsUnreadable,
                                    store_keys::backgroundAlertConfigs, store_keys::pin}) {
        const auto removed = co_await secure.remove(QString(key));
        if (!removed) co_return QStringLiteral("the secure store kept %1: %2").arg(key, removed.error);
    }
    const QString preferences = QFileInfo(SettingsPreferencesStore(profile).fileName()).absolutePath();
    if (!removeFolder(preferences)) co_return QStringLiteral("cannot remove %1").arg(preferences);
    profile.applyToApplication();
    // AppDataLocation depends on the application's names, so the profile has to be applied before
    // this is asked.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // QDir takes an empty path as the current directory, so an empty answer must not reach
    // removeFolder.
    if (!data.isEmpty() && !removeFolder(data)) co_return QStringLiteral("cannot remove %1").arg(data);
    co_return QString();
}

} // namespace nubrela::demo
