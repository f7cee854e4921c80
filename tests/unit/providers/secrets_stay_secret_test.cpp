/*
 * Runs the configuration and PIN providers on the real secure and preferences stores, then
 * searches the raw bytes of the files under XDG_CONFIG_HOME for four secrets. One starts out in
 * the preferences store as a legacy list, two arrive with an added configuration, and the fourth
 * is the PIN. Order matters: the legacy text has to be written before the provider loads, and the
 * files are read after the legacy copy has gone.
 */
#include "app/platform/keychain_secure_store.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/pin_provider.h"
#include "tests/support/event_loop_waits.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace nubrela;

namespace {

// Joins the raw bytes of the files at any depth below the root, hidden ones included. A file that
// cannot be opened adds nothing to the result.
QByteArray everyFileUnder(const QString &root) {
    QByteArray all;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) all += file.readAll();
    }
    return all;
}

// With the real stores, a legacy list moves into the secure store and neither the passwords nor
// the PIN are left readable in any file of the per-user configuration folder.
TEST(SecretsStaySecret, PasswordsAndPinNeverReachThePreferencesFile) {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(configHome.isEmpty()) << "must run in the private session";
    KeychainSecureStore secure;
    SettingsPreferencesStore preferences;
    // The keychain outlasts a test run, so an entry left by an earlier one is removed before the
    // legacy list is set up.
    QCoro::waitFor(secure.remove(store_keys::configurations));

    const Configuration legacy({.id = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001"),
                                .name = QStringLiteral("Legacy"),
                                .url = QStringLiteral("10.0.0.1"),
                                .port = 80,
                                .username = QStringLiteral("u"),
                                .password = QStringLiteral("LegacyPass-91")});
    ASSERT_TRUE(
        QCoro::waitFor(preferences.writeText(store_keys::configurations, encodeConfigurations({legacy}))));

    ConfigurationProvider provider(secure, preferences);
    ASSERT_TRUE(QCoro::waitFor(provider.loadConfigurations()).ok());
    provider.addConfiguration(Configuration({.name = QStringLiteral("New"),
                                             .url = QStringLiteral("h"),
                                             .port = 443,
                                             .username = QStringLiteral("u"),
                                             .password = QStringLiteral("UnitPass-27"),
                                             .enableWebServerAuth = true,
                                             .webServerUsername = QStringLiteral("w"),
                                             .webServerPassword = QStringLiteral("WebPass-63")}));
    PinProvider pins(secure);
    ASSERT_TRUE(QCoro::waitFor(pins.setPin(QStringLiteral("739104"))).ok);
    // Until the secure write and the legacy removal behind it have finished.
    ASSERT_TRUE(nubrela::testing::waitUntil([&] {
        return !preferences.readText(store_keys::configurations);
    })) << "the legacy copy removed";

    EXPECT_FALSE(preferences.readText(store_keys::configurations));
    // Read after the wait above, since until then the legacy copy may still be on disk and its
    // password would be found.
    const QByteArray files = everyFileUnder(configHome);
    for (const char *secret : {"LegacyPass-91", "UnitPass-27", "WebPass-63", "739104"}) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(files.contains(secret));
    }
    // A second store object does the reading, so the result does not rest on anything `secure` may
    // hold in memory.
    const SecureReadResult stored = QCoro::waitFor(KeychainSecureStore().read(store_keys::configurations));
    ASSERT_TRUE(stored.found());
    EXPECT_TRUE(stored.text.contains(QStringLiteral("UnitPass-27")));
    QCoro::waitFor(secure.remove(store_keys::configurations));
    QCoro::waitFor(pins.removePin());
}

} // namespace
