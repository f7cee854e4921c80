/*
 * Runs the app's network exchanges and its stores with known secrets, in success and in failure,
 * and searches the captured log for them. The fixture starts a simulated unit and builds a
 * configuration that matches its credentials and port. Each fixture test first checks that the
 * expected messages are there, so that an empty log cannot pass, and then looks for the secrets in
 * their various encodings. A last test checks the default levels of the log categories.
 */
#include "app/models/configuration.h"
#include "app/models/durations.h"
#include "app/models/log_categories.h"
#include "app/platform/keychain_secure_store.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/pin_provider.h"
#include "app/service/request_headers.h"
#include "app/service/unit_addresses.h"
#include "app/service/unit_web_service.h"
#include "tests/support/log_capture.h"

#include "unit_simulator.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nubrela;
using namespace nubrela::testing;
using namespace std::chrono_literals;

namespace {

// The space and the ampersand have to be escaped in a query, so the typed and the encoded form
// differ and a search for one would miss the other.
const QString kUnitPassword = QStringLiteral("Unit Pass&27");
const QString kWebPassword = QStringLiteral("WebPass-63");
const QString kPin = QStringLiteral("739104");

// The unit answers on the same machine, so short limits are enough and the retry after a failed
// probe costs 20 ms. The other durations keep their defaults.
Durations loopback() {
    Durations durations;
    durations.statusRequestLimit = 2'000ms;
    durations.validationRequestLimit = 2'000ms;
    durations.probeRetryDelay = 20ms;
    return durations;
}

// Every form in which a secret of the record could leak: as typed, as it rides in the query, the
// Basic header's value, and the stored list it is part of.
QStringList secretForms(const Configuration &config) {
    // The header value is searched whole and again without its first six characters, "Basic ", so
    // that the bare Base64 text is found too. "password=" catches the query parameter whatever its
    // value looks like.
    return {kUnitPassword,
            QString::fromLatin1(encodeUriComponent(kUnitPassword)),
            QStringLiteral("password="),
            kWebPassword,
            QString::fromLatin1(basicAuthorization(config.webServerUsername(), kWebPassword)),
            QString::fromLatin1(basicAuthorization(config.webServerUsername(), kWebPassword).mid(6)),
            kPin,
            encodeConfigurations({config})};
}

// Takes the text once and tries each form on it; the trace names the form that was found.
void expectNoSecret(const LogCapture &log, const QStringList &secrets) {
    const QString text = log.text();
    for (const QString &secret : secrets) {
        SCOPED_TRACE(secret.toStdString());
        EXPECT_FALSE(text.contains(secret));
    }
}

// The alert is in place before the unit starts to listen. Port 0 lets the system choose a free
// one, and the port in use is returned.
int startWithOneAlert(sim::UnitSimulator &unit) {
    unit.addAlert({{"id", 1}, {"device", "Sensore 1"}, {"state", "ALLARME"}});
    return unit.start(0);
}

// The members depend on their order: the port comes from starting `unit`, and `config` is built
// with that port. Moving one above what it needs would read it before it is initialised.
class SecretsNotLogged : public ::testing::Test {
protected:
    // Also runs after a test that has already stopped the unit itself.
    ~SecretsNotLogged() override { unit.stop(); }

    sim::UnitSimulator unit{
        {.user = "operator",
         .password = kUnitPassword.toStdString(),
         .basicAuth = std::pair<std::string, std::string>{"web", kWebPassword.toStdString()}}};
    int port = startWithOneAlert(unit);
    Configuration config{{.name = QStringLiteral("Plant"),
                          .url = QStringLiteral("127.0.0.1"),
                          .port = port,
                          .username = QStringLiteral("operator"),
                          .password = kUnitPassword,
                          .enableWebServerAuth = true,
                          .webServerUsername = QStringLiteral("web"),
                          .webServerPassword = kWebPassword,
                          .enableAlertNotifications = true}};
};

TEST_F(SecretsNotLogged, UnitExchangesSayWhatHappenedAndNothingSecret) {
    LogCapture log;
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(config, loopback())), ConfigMonitorStatus::ok);
    const AlertPollResult alerts = QCoro::waitFor(fetchRecentAlerts(config, loopback()));
    EXPECT_EQ(alerts.alerts.size(), 1u);
    // Just the web server's password is changed, so the refusal comes from the Basic
    // authentication and gives the HTTP 401 expected below.
    EXPECT_EQ(QCoro::waitFor(validateNbrWebService(
                  config.copyWith({.webServerPassword = QStringLiteral("wrong")}), loopback())),
              NbrValidationResult::wrongWebServerCredentials);
    // With the listener gone, the system refuses a connection to the port, which yields the
    // unreachable case without waiting for a time limit.
    unit.stop();
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(config, loopback())), ConfigMonitorStatus::unreachable);

    const QString at = QStringLiteral("\"Plant\" at http://127.0.0.1:%1/: ").arg(port);
    EXPECT_TRUE(log.contains(QStringLiteral("status probe of ") + at + QStringLiteral("HTTP 200")))
        << log.text().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("-> ok")));
    EXPECT_TRUE(log.contains(QStringLiteral("alert fetch of ") + at));
    EXPECT_TRUE(log.contains(QStringLiteral("-> count 1, 1 alerts")));
    EXPECT_TRUE(log.contains(QStringLiteral("HTTP 401")));
    EXPECT_TRUE(log.contains(QStringLiteral("-> wrongWebServerCredentials")));
    // Why the unit is unreachable, in the client's words and in the socket's.
    EXPECT_TRUE(log.contains(QStringLiteral("connection refused -> unreachable")));
    EXPECT_TRUE(log.contains(QStringLiteral("connection to 127.0.0.1:%1 failed: ").arg(port)));
    expectNoSecret(log, secretForms(config));
}

TEST_F(SecretsNotLogged, StoresAndPinSayWhatHappenedAndNothingSecret) {
    QTemporaryDir folder;
    LogCapture log;
    KeychainSecureStore secure;
    SettingsPreferencesStore preferences(folder.filePath(QStringLiteral("prefs.ini")));
    {
        // The first provider ends with this block, so the second has to get its list from the
        // stores and not from memory.
        ConfigurationProvider provider(secure, preferences);
        ASSERT_TRUE(QCoro::waitFor(provider.loadConfigurations()).ok());
        provider.addConfiguration(config);
        QCoro::waitFor(provider.saveConfigurations());
    }
    ConfigurationProvider reloaded(secure, preferences);
    ASSERT_EQ(QCoro::waitFor(reloaded.loadConfigurations()).outcome,
              ConfigurationLoadResult::Outcome::loaded);
    ASSERT_EQ(reloaded.configurations().size(), 1);

    PinProvider pins(secure);
    QCoro::waitFor(pins.loadPin());
    ASSERT_TRUE(QCoro::waitFor(pins.setPin(kPin)).ok);
    EXPECT_TRUE(pins.checkPin(kPin));

    // The same operations failing: a secure store that never answers in time, a preferences file
    // that cannot be written.
    KeychainSecureStore silent(QString::fromLatin1(KeychainSecureStore::defaultServiceName), 0ms);
    // A limit of 0 ms makes the write time out, so setPin() reports a failure and the log gets its
    // "PIN not stored" line.
    PinProvider silentPins(silent);
    EXPECT_FALSE(QCoro::waitFor(silentPins.setPin(kPin)).ok);
    // No folder can be created under /proc, not even by root, so this write fails whatever rights
    // the test runs with.
    SettingsPreferencesStore unwritable(QStringLiteral("/proc/nubrela-none/prefs.ini"));
    EXPECT_FALSE(
        QCoro::waitFor(unwritable.writeText(store_keys::configurations, encodeConfigurations({config}))));

    EXPECT_TRUE(log.contains(QStringLiteral("list of systems loaded: 1 systems")))
        << log.text().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("secure store: writing \"%1\" failed").arg(store_keys::pin)));
    EXPECT_TRUE(log.contains(QStringLiteral("PIN not stored")));
    EXPECT_TRUE(log.contains(QStringLiteral("preferences: writing \"%1\"").arg(store_keys::configurations)));
    expectNoSecret(log, secretForms(config));

    // The keychain outlives the test, unlike the temporary folder with the preferences, so the
    // entries made here are taken out again.
    QCoro::waitFor(secure.remove(store_keys::configurations));
    QCoro::waitFor(pins.removePin());
}

// Warnings are on without any rule, and nothing below them.
TEST(LogCategories, OffBelowWarningByDefault) {
    LogCapture log{QString()};
    const QLoggingCategory *categories[] = {&lcService(), &lcMonitoring(), &lcPlatform(), &lcProviders(),
                                            &lcScreens(), &lcConsole(),    &lcHost()};
    for (const QLoggingCategory *category : categories) {
        SCOPED_TRACE(category->categoryName());
        // The shared prefix lets one filter rule, "nubrela.*", switch them together.
        EXPECT_TRUE(QByteArray(category->categoryName()).startsWith("nubrela."));
        EXPECT_FALSE(category->isDebugEnabled());
        EXPECT_FALSE(category->isInfoEnabled());
        EXPECT_TRUE(category->isWarningEnabled());
    }
}

} // namespace
