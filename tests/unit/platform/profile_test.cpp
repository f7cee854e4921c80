/*
 * Checks how the command line and the environment choose a profile, and that a named profile's
 * preferences, secrets and data folder stay apart from the standard one's. The first two tests
 * compare plain values, while the ProfileStores tests use the per-user folders and so need a
 * private session. The last test writes the same keys under both profiles through
 * PlatformRegistry, then reads each back through stores built directly. The organisation and
 * application names are process-wide, so a profile is applied before its registry is built and the
 * names are cleared after each ProfileStores test.
 */
#include "app/platform/keychain_secure_store.h"
#include "app/platform/path_service.h"
#include "app/platform/preferences_store.h"
#include "app/platform/profile.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/testing/fake_file_dialogs.h"
#include "app/platform_registry.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>

#include <gtest/gtest.h>

using namespace nubrela;

namespace {

// The profile an argument list and an environment value choose, or the refusal's reason.
QString chosen(const QStringList &arguments, const QString &environment = {}) {
    // The leading "nubrela" takes the place of the program name in a real argument list, so the
    // cases below list only what follows it.
    const auto profile = Profile::fromArguments(QStringList{"nubrela"} + arguments, environment);
    // The prefix cannot be mistaken for a profile, since a name may hold neither a colon nor a
    // space.
    if (const auto *reason = std::get_if<QString>(&profile)) return "refused: " + *reason;
    const auto &p = std::get<Profile>(profile);
    return p.isStandard() ? QStringLiteral("standard") : p.name();
}

// The command line wins over the environment: "--profile mine" with "demo" set gives "mine". An
// empty "--profile=" is refused even then, and does not fall back to "demo". Switches that belong
// to others are passed over, "è" does not count as a letter, and the length limit is inclusive: 40
// characters pass and 41 do not.
TEST(Profile, TheCommandLineTheEnvironmentOrTheStandardOne) {
    struct Case {
        QStringList arguments;
        QString environment;
        QString expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{},                                   "",      "standard"},
        {{"--no-sandbox", "-platform", "xcb"}, "",      "standard"},
        {{"--profile", "demo"},                "",      "demo"},
        {{"--profile=Training_2"},             "",      "Training_2"},
        {{"--disable-gpu", "--profile", "a-b"},"",      "a-b"},
        {{},                                   "demo",  "demo"},
        {{"--profile", "mine"},                "demo",  "mine"},
        {{"--profile"},                        "",      "refused: --profile needs a name"},
        {{"--profile="},                       "demo",  "refused: the profile needs a name"},
        {{},                                   "../x",  "refused: the profile name \"../x\" may hold only letters, digits, '-' and '_'"},
        {{"--profile", "a/b"},                 "",      "refused: the profile name \"a/b\" may hold only letters, digits, '-' and '_'"},
        {{"--profile", "dèmo"},                "",      "refused: the profile name \"dèmo\" may hold only letters, digits, '-' and '_'"},
        {{"--profile", QString(41, 'x')},      "",      "refused: the profile name is longer than 40 characters"},
        {{"--profile", QString(40, 'x')},      "",      QString(40, 'x')},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(chosen(c.arguments, c.environment), c.expected) << c.arguments.join(' ').toStdString();
}

// Data is found again by these names, so a changed one would leave what is already stored out of
// reach.
TEST(Profile, TheStandardProfileKeepsTodaysNamesANamedOneHasItsOwn) {
    EXPECT_EQ(Profile::standard().organisationName(), "Nubrela");
    EXPECT_EQ(Profile::standard().secureStoreServiceName(), KeychainSecureStore::defaultServiceName);
    const auto demo = std::get<Profile>(Profile::named("demo"));
    EXPECT_EQ(demo.organisationName(), "Nubrela-demo");
    EXPECT_EQ(demo.secureStoreServiceName(), "Nubrela-demo");
}

// Runs in a private session: the per-user folders and the keyring are this run's own.
class ProfileStores : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so outside the private session
    // nothing is written to the user's own settings.
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty()) << "must run in the private session";
    }
    // Runs even after a failed assertion, so the names one test applied do not move the stores of
    // a later test in the same process.
    void TearDown() override {
        QCoreApplication::setOrganizationName({});
        QCoreApplication::setApplicationName({});
    }

    // std::get throws if the name is refused, so a fixture that exists holds a real profile.
    const Profile demo = std::get<Profile>(Profile::named("demo"));
};

TEST_F(ProfileStores, ThePreferencesOfANamedProfileLiveInTheirOwnFolder) {
    const QDir configHome(qEnvironmentVariable("XDG_CONFIG_HOME"));
    // No profile is applied to the application in this test: the path follows from the profile
    // handed to the store. Only the folder differs, the file keeps its name.
    EXPECT_EQ(SettingsPreferencesStore(Profile::standard()).fileName(),
              configHome.filePath("Nubrela/Nubrela.ini"));
    EXPECT_EQ(SettingsPreferencesStore(demo).fileName(), configHome.filePath("Nubrela-demo/Nubrela.ini"));
}

// What the program does: the profile applied to the application, then the registry's stores.
TEST_F(ProfileStores, TheProgramsStoresAndFoldersOfANamedProfileTouchNothingOfTheStandardOne) {
    // Declared before both registries, so it is destroyed after them.
    FakeFileDialogs dialogs;
    {
        // The block ends the standard registry before the other profile is applied, so what is
        // found later comes from the stores and not from a live object.
        Profile::standard().applyToApplication();
        PlatformRegistry standard(dialogs);
        ASSERT_TRUE(QCoro::waitFor(standard.services().preferences.writeText("language_code", "en")));
        ASSERT_TRUE(QCoro::waitFor(standard.services().secureStore.write("configurations", "[own]")));
    }

    demo.applyToApplication();
    PlatformRegistry registry(dialogs, demo);
    PlatformServices services = registry.services();
    // These are the keys just written as "en" and "[own]". Finding them empty here shows that the
    // named profile neither sees nor inherits the standard values.
    EXPECT_FALSE(services.preferences.readText("language_code"));
    EXPECT_TRUE(QCoro::waitFor(services.secureStore.read("configurations")).absent());
    ASSERT_TRUE(QCoro::waitFor(services.preferences.writeText("language_code", "it")));
    ASSERT_TRUE(QCoro::waitFor(services.secureStore.write("configurations", "[demo]")));
    // The path is the data home, then the organisation name, then the application name. Only the
    // organisation part carries the profile.
    EXPECT_EQ(services.paths.applicationSupportFolder(),
              QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Nubrela-demo/Nubrela"));

    // Stores built without the registry read both sides, so a registry that wired a service to the
    // wrong profile would show up. The standard values must have survived the second round of
    // writes to the same keys.
    EXPECT_EQ(SettingsPreferencesStore(Profile::standard()).readText("language_code"), "en");
    EXPECT_EQ(QCoro::waitFor(KeychainSecureStore().read("configurations")).text, "[own]");
    EXPECT_EQ(QCoro::waitFor(KeychainSecureStore("Nubrela-demo").read("configurations")).text, "[demo]");
    EXPECT_EQ(SettingsPreferencesStore(demo).readText("language_code"), "it");
}

} // namespace
