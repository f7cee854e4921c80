/*
 * Checks how a profile is chosen and that two profiles share no stored data. A helper turns the
 * result of parsing into one string, so a single table covers accepted names and refusals alike.
 * The later tests use the real preferences file and keyring: they write through a registry for the
 * standard profile, then through one for a named profile under the same keys, and read both back
 * with separately built stores. Those tests depend on the organisation and application names of
 * the process, which the fixture clears afterwards.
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
    // The program name goes first, in the place of argument zero, so the cases list only what
    // follows it.
    const auto profile =
        Profile::fromArguments(QStringList{QStringLiteral("nubrela")} + arguments, environment);
    // The result holds either a refusal's text or a Profile. The prefix keeps a refusal apart from
    // a profile name, since the table shows that names take no colon or space.
    if (const auto *reason = std::get_if<QString>(&profile)) return QStringLiteral("refused: ") + *reason;
    const auto &p = std::get<Profile>(profile);
    return p.isStandard() ? QStringLiteral("standard") : p.name();
}

// The command line wins over the environment: "--profile mine" with "demo" in the environment
// gives "mine". An empty environment value counts as no choice, but an empty "--profile=" is
// refused even when the environment says "demo", so a mistyped option never falls back silently.
// Unknown options such as "--no-sandbox" are passed over. The last two rows fix the length limit:
// 41 characters are refused, 40 are accepted.
TEST(Profile, TheCommandLineTheEnvironmentOrTheStandardOne) {
    struct Case {
        QStringList arguments;
        QString environment;
        QString expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{},                                   QStringLiteral(""),      QStringLiteral("standard")},
        {{QStringLiteral("--no-sandbox"), QStringLiteral("-platform"), QStringLiteral("xcb")}, QStringLiteral(""),      QStringLiteral("standard")},
        {{QStringLiteral("--profile"), QStringLiteral("demo")},                QStringLiteral(""),      QStringLiteral("demo")},
        {{QStringLiteral("--profile=Training_2")},             QStringLiteral(""),      QStringLiteral("Training_2")},
        {{QStringLiteral("--disable-gpu"), QStringLiteral("--profile"), QStringLiteral("a-b")},QStringLiteral(""),      QStringLiteral("a-b")},
        {{},                                   QStringLiteral("demo"),  QStringLiteral("demo")},
        {{QStringLiteral("--profile"), QStringLiteral("mine")},                QStringLiteral("demo"),  QStringLiteral("mine")},
        {{QStringLiteral("--profile")},                        QStringLiteral(""),      QStringLiteral("refused: --profile needs a name")},
        {{QStringLiteral("--profile=")},                       QStringLiteral("demo"),  QStringLiteral("refused: the profile needs a name")},
        {{},                                   QStringLiteral("../x"),  QStringLiteral("refused: the profile name \"../x\" may hold only letters, digits, '-' and '_'")},
        {{QStringLiteral("--profile"), QStringLiteral("a/b")},                 QStringLiteral(""),      QStringLiteral("refused: the profile name \"a/b\" may hold only letters, digits, '-' and '_'")},
        {{QStringLiteral("--profile"), QStringLiteral("dèmo")},                QStringLiteral(""),      QStringLiteral("refused: the profile name \"dèmo\" may hold only letters, digits, '-' and '_'")},
        {{QStringLiteral("--profile"), QString(41, QLatin1Char('x'))},      QStringLiteral(""),      QStringLiteral("refused: the profile name is longer than 40 characters")},
        {{QStringLiteral("--profile"), QString(40, QLatin1Char('x'))},      QStringLiteral(""),      QString(40, QLatin1Char('x'))},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(chosen(c.arguments, c.environment), c.expected)
            << c.arguments.join(QLatin1Char(' ')).toStdString();
}

// The standard profile must go on using the names under which existing data is stored; a change to
// either would leave saved preferences and secrets out of reach. A named profile adds its name to
// both, so "demo" gives "Nubrela-demo".
TEST(Profile, TheStandardProfileKeepsTodaysNamesANamedOneHasItsOwn) {
    EXPECT_EQ(Profile::standard().organisationName(), QStringLiteral("Nubrela"));
    EXPECT_EQ(Profile::standard().secureStoreServiceName(),
              QString::fromLatin1(KeychainSecureStore::defaultServiceName));
    const auto demo = std::get<Profile>(Profile::named(QStringLiteral("demo")));
    EXPECT_EQ(demo.organisationName(), QStringLiteral("Nubrela-demo"));
    EXPECT_EQ(demo.secureStoreServiceName(), QStringLiteral("Nubrela-demo"));
}

// Runs in a private session: the per-user folders and the keyring are this run's own.
class ProfileStores : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so without a configuration home set
    // by the session no test goes on to write preferences or secrets.
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty()) << "must run in the private session";
    }
    // These names are global to the process, so a profile applied by one test would otherwise
    // still be in force in the next.
    void TearDown() override {
        QCoreApplication::setOrganizationName({});
        QCoreApplication::setApplicationName({});
    }

    // std::get throws if the name is refused, so this relies on "demo" being a valid name.
    const Profile demo = std::get<Profile>(Profile::named(QStringLiteral("demo")));
};

// Only the organisation part of the path changes with the profile; the file name stays
// Nubrela.ini. The stores are given the profile directly, with no profile applied to the
// application first.
TEST_F(ProfileStores, ThePreferencesOfANamedProfileLiveInTheirOwnFolder) {
    const QDir configHome(qEnvironmentVariable("XDG_CONFIG_HOME"));
    EXPECT_EQ(SettingsPreferencesStore(Profile::standard()).fileName(),
              configHome.filePath(QStringLiteral("Nubrela/Nubrela.ini")));
    EXPECT_EQ(SettingsPreferencesStore(demo).fileName(),
              configHome.filePath(QStringLiteral("Nubrela-demo/Nubrela.ini")));
}

// What the program does: the profile applied to the application, then the registry's stores.
TEST_F(ProfileStores, TheProgramsStoresAndFoldersOfANamedProfileTouchNothingOfTheStandardOne) {
    // Declared before both registries, so it is destroyed after them.
    FakeFileDialogs dialogs;
    {
        // The inner scope ends the standard registry before the named profile is applied, so the
        // two are never alive together, as in two separate runs of the program.
        Profile::standard().applyToApplication();
        PlatformRegistry standard(dialogs);
        ASSERT_TRUE(QCoro::waitFor(standard.services().preferences.writeText(QStringLiteral("language_code"),
                                                                             QStringLiteral("en"))));
        ASSERT_TRUE(QCoro::waitFor(standard.services().secureStore.write(QStringLiteral("configurations"),
                                                                         QStringLiteral("[own]"))));
    }

    demo.applyToApplication();
    PlatformRegistry registry(dialogs, demo);
    PlatformServices services = registry.services();
    // The same keys were written a moment ago for the standard profile; finding them here would
    // mean that the two profiles share a file or a keyring entry.
    EXPECT_FALSE(services.preferences.readText(QStringLiteral("language_code")));
    EXPECT_TRUE(QCoro::waitFor(services.secureStore.read(QStringLiteral("configurations"))).absent());
    // Writing different values under the same keys lets the checks below tell an overwritten value
    // ("it") from an untouched one ("en").
    ASSERT_TRUE(QCoro::waitFor(
        services.preferences.writeText(QStringLiteral("language_code"), QStringLiteral("it"))));
    ASSERT_TRUE(QCoro::waitFor(
        services.secureStore.write(QStringLiteral("configurations"), QStringLiteral("[demo]"))));
    // The folder is made of the data home, the organisation name and the application name; only
    // the middle part carries the profile.
    EXPECT_EQ(services.paths.applicationSupportFolder(),
              QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Nubrela-demo/Nubrela")));

    // Read through new stores, built without the registry, while the demo profile is still
    // applied: the standard values must be found by the profile or service name given to the
    // store, not by the names the application has at that moment.
    EXPECT_EQ(SettingsPreferencesStore(Profile::standard()).readText(QStringLiteral("language_code")),
              QStringLiteral("en"));
    EXPECT_EQ(QCoro::waitFor(KeychainSecureStore().read(QStringLiteral("configurations"))).text,
              QStringLiteral("[own]"));
    // Naming the service outright proves where the registry put the secret, not merely that it can
    // read back its own writing.
    EXPECT_EQ(QCoro::waitFor(
                  KeychainSecureStore(QStringLiteral("Nubrela-demo")).read(QStringLiteral("configurations")))
                  .text,
              QStringLiteral("[demo]"));
    EXPECT_EQ(SettingsPreferencesStore(demo).readText(QStringLiteral("language_code")), QStringLiteral("it"));
}

} // namespace
