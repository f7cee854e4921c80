/*
 * Checks the preferences store against a real INI file: where it lives, which values come back
 * unchanged, and what reads as absent. Reads return an optional, so a missing key differs from a
 * stored false or an empty text, while writes and removals are awaited and report success as a
 * bool. Several tests read through a second store object, so that a value kept only inside the
 * first one would not pass. The last test points the store at a path that cannot be written.
 */
#include "app/platform/settings_preferences_store.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace nubrela;

namespace {

// Runs in a private session, so the per-user location is a fresh folder of this run.
class SettingsPreferencesStoreTest : public ::testing::Test {
protected:
    // Each test starts without a preferences file, so keys written by an earlier one cannot make a
    // read succeed. The result is ignored because there may be no file to remove.
    void SetUp() override { QFile::remove(SettingsPreferencesStore().fileName()); }
};

TEST_F(SettingsPreferencesStoreTest, LivesInThePerUserConfigurationFolderUnderFixedNames) {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(configHome.isEmpty()) << "must run in the private session";
    EXPECT_EQ(SettingsPreferencesStore().fileName(),
              QDir(configHome).filePath(QStringLiteral("Nubrela/Nubrela.ini")));
}

// The texts hold what an INI file could change on the way: commas that split a value into a list,
// quotes and backslashes, a line break, padding that could be trimmed, the signs ; = and #, and
// "@Variant(", which Qt itself uses to mark an encoded value. The empty text must come back as
// empty, not as absent.
TEST_F(SettingsPreferencesStoreTest, ValuesSurviveANewStoreObject) {
    const QStringList texts = {
        QStringLiteral(""),
        QStringLiteral("plain"),
        QStringLiteral("a, b, c"),
        QStringLiteral(R"([{"id":"x","name":"Casa, \"nord\"","port":80}])"),
        QStringLiteral("line one\nline two"),
        QStringLiteral("@Variant(not really)"),
        QStringLiteral("àèìòù ✓ 漢字"),
        QStringLiteral("  padded  "),
        QStringLiteral("semi;colon=equals#hash"),
    };
    {
        // The writing store is destroyed at the end of this block, before the reading one is
        // built.
        SettingsPreferencesStore store;
        ASSERT_TRUE(QCoro::waitFor(store.writeBool(QStringLiteral("home_monitoring_enabled"), true)));
        ASSERT_TRUE(QCoro::waitFor(store.writeBool(QStringLiteral("biometric_login_enabled"), false)));
        for (qsizetype i = 0; i < texts.size(); ++i)
            ASSERT_TRUE(QCoro::waitFor(store.writeText(QStringLiteral("text_%1").arg(i), texts[i])));
    }
    SettingsPreferencesStore reopened;
    EXPECT_EQ(reopened.readBool(QStringLiteral("home_monitoring_enabled")), std::optional<bool>(true));
    // Compared with a full optional: a bare EXPECT_FALSE would also pass if the key were missing.
    EXPECT_EQ(reopened.readBool(QStringLiteral("biometric_login_enabled")), std::optional<bool>(false));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_EQ(reopened.readText(QStringLiteral("text_%1").arg(i)), std::optional<QString>(texts[i]));
    }
}

TEST_F(SettingsPreferencesStoreTest, MissingKeysAndRemovedKeysReadAsAbsent) {
    SettingsPreferencesStore store;
    EXPECT_FALSE(store.readBool(QStringLiteral("auto_direct_access_enabled")));
    EXPECT_FALSE(store.readText(QStringLiteral("language_code")));

    ASSERT_TRUE(QCoro::waitFor(store.writeText(QStringLiteral("language_code"), QStringLiteral("en"))));
    ASSERT_TRUE(QCoro::waitFor(store.remove(QStringLiteral("language_code"))));
    // Removing a key that was never there counts as success, so callers need not check first.
    EXPECT_TRUE(QCoro::waitFor(store.remove(QStringLiteral("never_written"))));
    EXPECT_FALSE(store.readText(QStringLiteral("language_code")));
    // A new object must not find the key either, so the removal has to reach beyond the first
    // store.
    EXPECT_FALSE(SettingsPreferencesStore().readText(QStringLiteral("language_code")));
}

// The text "en" asked for as a bool gives no value, neither true nor false, so a caller's default
// applies. The second store checks the same once the value has been written out and its type has
// to be told from the stored form.
TEST_F(SettingsPreferencesStoreTest, AKeyReadAsTheOtherTypeIsAbsent) {
    SettingsPreferencesStore store;
    ASSERT_TRUE(QCoro::waitFor(store.writeText(QStringLiteral("language_code"), QStringLiteral("en"))));
    EXPECT_FALSE(store.readBool(QStringLiteral("language_code")));
    EXPECT_FALSE(SettingsPreferencesStore().readBool(QStringLiteral("language_code")));
}

TEST(SettingsPreferencesStoreFailure, AWriteThatCannotReachTheDiskFailsAndIsNotKept) {
    // /proc refuses new files even to root.
    SettingsPreferencesStore store(QStringLiteral("/proc/nubrela-test/prefs.ini"));
    EXPECT_FALSE(QCoro::waitFor(store.writeText(QStringLiteral("language_code"), QStringLiteral("en"))));
    // The same object is asked again: a value that failed to save must not linger in memory, or
    // the program would show a setting that is gone at the next start.
    EXPECT_FALSE(store.readText(QStringLiteral("language_code")));
    EXPECT_FALSE(QCoro::waitFor(store.writeBool(QStringLiteral("home_monitoring_enabled"), true)));
    EXPECT_FALSE(store.readBool(QStringLiteral("home_monitoring_enabled")));
}

} // namespace
