// What stays with the configured unit, in the real browser: the web server's credentials across the
// unit's redirects, and the acceptance of its self-signed certificate.
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/service/certificate_decision.h"
#include "tests/e2e/web_console/console_harness.h"
#include "tests/support/test_certificates.h"

#include <unit_simulator.h>

#include <QCoro/QCoroTask>
#include <QDir>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using sim::RequestKind;
using testing::certificateFile;
using testing::ConsoleHarness;
using testing::consoleReady;
using testing::requestsTo;
using testing::unitConfig;
using testing::waitUntil;

// The expected header value, compared as a whole. Its "web:secret" has to stay equal to the user
// name and password in withWebServerAuth below, or the header checks fail although the console is
// right.
const std::string kAuthorization = "Basic " + QByteArray("web:secret").toBase64().toStdString();

// Reads the unit's address, so the unit has to be started first: its port is part of the
// configuration.
Configuration withWebServerAuth(const sim::UnitSimulator &unit) {
    return unitConfig(unit, {.useMobileUI = false,
                             .enableWebServerAuth = true,
                             .webServerUsername = QStringLiteral("web"),
                             .webServerPassword = QStringLiteral("secret")});
}

// Each case has the unit answer one of the screen's own requests with a redirect to a second
// simulator, then compares the headers both sides recorded. The header has to be present at the
// unit as well as absent at the other one, so a console that never sent it would fail too.
TEST(WebConsoleBoundaries, RedirectsOfTheScreensOwnRequestsLeaveTheAuthorizationAtTheUnit) {
    enum class Leaves { toAnotherHost, toAnotherPort };
    struct Case {
        const char *name;
        RequestKind redirected;
        Leaves leaves;
    };
    // clang-format off
    const Case cases[] = {
        {"login to another host",  RequestKind::consoleLogin,  Leaves::toAnotherHost},
        {"login to another port",  RequestKind::consoleLogin,  Leaves::toAnotherPort},
        {"home to another host",   RequestKind::consoleLogin,  Leaves::toAnotherHost},
        {"home to another port",   RequestKind::consoleLogin,  Leaves::toAnotherPort},
        {"logout to another host", RequestKind::consoleLogout, Leaves::toAnotherHost},
        {"logout to another port", RequestKind::consoleLogout, Leaves::toAnotherPort},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Login and home cases share RequestKind::consoleLogin, so the start of the name tells
        // them apart: "home to another port" gives true, "login to another port" false. Renaming a
        // case can therefore change what it tests.
        const bool fromHome = std::string(c.name).rfind("home", 0) == 0;
        sim::UnitSimulator unit;
        unit.start();
        // Another host: the same port on another loopback address.
        sim::UnitSimulator other(
            {.bindAddress = c.leaves == Leaves::toAnotherHost ? "127.0.0.2" : "127.0.0.1"});
        other.start(c.leaves == Leaves::toAnotherHost ? unit.port() : 0);
        const std::string target = other.baseUrl() + "/sim-console/opened";
        const sim::Fault redirect{.redirectTo = target};

        ConsoleHarness console;
        // The first login leaves as soon as the console opens, so its redirect is set beforehand.
        // The home and logout cases need an undisturbed first login and set theirs later.
        if (c.redirected == RequestKind::consoleLogin && !fromHome) unit.setFault(c.redirected, redirect);
        auto state = console.open(withWebServerAuth(unit));
        // Followed, not ended and begun again: the page is done once it is where the unit sent it.
        int loadsEnded = 0;
        // The last progress seen, so that only the step up to 1.0 counts: 0.4, 1.0, 1.0 is one
        // ended load, while 1.0, 0.2, 1.0 adds another.
        double progress = 0.0;
        // The state is also the connection's context object, so the handler goes away with it when
        // the screen closes.
        QObject::connect(state, &WebConsoleScreenState::changed, state, [&] {
            if (state->loadProgress() >= 1.0 && progress < 1.0) ++loadsEnded;
            progress = state->loadProgress();
        });
        if (c.redirected == RequestKind::consoleLogin && fromHome) {
            ASSERT_TRUE(consoleReady(console, state));
            // The first page's load has been counted by now; from here only the load that goHome
            // starts may count.
            loadsEnded = 0;
            unit.setFault(c.redirected, redirect);
            state->goHome();
        } else if (c.redirected == RequestKind::consoleLogout) {
            ASSERT_TRUE(consoleReady(console, state));
            unit.setFault(c.redirected, redirect);
            state->logoutAndClose();
        }

        // The page arrives where the unit sent it, and only the unit saw the credentials.
        ASSERT_TRUE(waitUntil([&] { return !requestsTo(other, "/sim-console/opened").empty(); }));
        // After a logout the screen closes and the state becomes null, so this branch must not
        // read it; the load checks belong to the screens that stay open.
        if (c.redirected == RequestKind::consoleLogout) {
            ASSERT_TRUE(waitUntil([&] { return !state; }));
        } else {
            // Both conditions are needed: the address can change before the page is complete, and
            // a progress of 1.0 alone could still belong to the page before.
            ASSERT_TRUE(waitUntil([&] {
                return console.currentUrl() == QUrl(QString::fromStdString(target)) &&
                       state->loadProgress() >= 1.0;
            }));
            EXPECT_FALSE(state->hasLoadError());
            EXPECT_EQ(loadsEnded, 1);
        }
        // Proves that the redirect was really used, and used once, before the headers are judged.
        ASSERT_EQ(unit.redirectsServed(), 1);
        // The last request of that kind is the redirected one: in the home cases an ordinary login
        // came before it.
        EXPECT_EQ(unit.requests(c.redirected).back().header("authorization"), kAuthorization);
        // Checks whatever reached the second simulator, not just the redirect's target, so
        // requests that the opened page makes by itself count as well.
        for (const auto &request : other.requests()) {
            SCOPED_TRACE(request.path);
            EXPECT_EQ(request.header("authorization"), "");
        }
    }
}

// The counterpart of the test above: with host and port unchanged, the redirect is followed to its
// end without a load error.
TEST(WebConsoleBoundaries, ARedirectWithinTheUnitKeepsGoing) {
    sim::UnitSimulator unit;
    unit.start();
    unit.setFault(RequestKind::consoleLogin, {.redirectTo = unit.baseUrl() + "/sim-console/opened"});
    ConsoleHarness console;
    auto state = console.open(withWebServerAuth(unit));
    ASSERT_TRUE(waitUntil([&] {
        return console.currentUrl().path() == QLatin1String("/sim-console/opened") &&
               state->loadProgress() >= 1.0;
    }));
    EXPECT_FALSE(state->hasLoadError());
    // Exactly one request: the target is not loaded a second time.
    EXPECT_EQ(requestsTo(unit, "/sim-console/opened").size(), 1u);
}

TEST(WebConsoleBoundaries, ABasicChallengeOfAnotherPortIsCancelled) {
    sim::UnitSimulator unit;
    unit.start();
    // Asks for the very credentials the console is configured with, so nothing but the differing
    // port can be the reason for holding them back.
    sim::UnitSimulator other({.basicAuth = std::pair<std::string, std::string>{"web", "secret"}});
    other.start();
    ConsoleHarness console;
    auto state = console.open(withWebServerAuth(unit));
    ASSERT_TRUE(consoleReady(console, state));
    console.runScript(QStringLiteral("location.href = '%1/sim-console/opened'")
                          .arg(QString::fromStdString(other.baseUrl())));
    ASSERT_TRUE(waitUntil([&] {
        // A recorded request keeps the header loop below from passing on an empty list; the port
        // and the progress show that the navigation has ended there.
        return !other.requests().empty() && console.currentUrl().port() == other.port() &&
               state->loadProgress() >= 1.0;
    }));
    for (const auto &request : other.requests()) EXPECT_EQ(request.header("authorization"), "");
}

// As the home screen's check leaves it: the system's pin read and held.
void pinTo(ConsoleHarness &console, const Configuration &config, const char *certificate) {
    // The list is empty when the file can't be read or holds no certificate, and first() needs at
    // least one entry.
    const auto found =
        QSslCertificate::fromPath(QString::fromStdString(certificateFile(certificate, ".crt")));
    ASSERT_FALSE(found.isEmpty());
    CertificatePins &pins = console.services.configurations().certificatePins();
    // Blocks until the pin is stored. Call this before open(), so that the console finds the pin
    // at its first connection.
    QCoro::waitFor(pins.pin(config, presentedCertificate(found.first())));
}

// The unit presents the key pair "unit-other" while the pin is either for "unit" or missing. Both
// cases have to end in the load error, so a missing pin is not taken as consent.
TEST(WebConsoleBoundaries, AnotherKeyAtTheUnitsAddressIsRefusedBeforeTheLoginPage) {
    struct Case {
        const char *name;
        const char *pinned; // nullptr: nothing pinned
    };
    const Case cases[] = {{"another key than the pinned one", "unit"}, {"nothing pinned", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::UnitOptions options{.https = true};
        options.certFile = certificateFile("unit-other", ".crt");
        options.keyFile = certificateFile("unit-other", ".key");
        sim::UnitSimulator unit(options);
        unit.start();
        ConsoleHarness console;
        const Configuration config = unitConfig(unit, {.useMobileUI = false, .useHttps = true});
        if (c.pinned) pinTo(console, config, c.pinned);
        auto state = console.open(config);
        ASSERT_TRUE(waitUntil([&] { return state && state->hasLoadError(); }));
        // The connection is refused while it is being set up, before any HTTP request, so the
        // unit's record stays empty.
        EXPECT_TRUE(unit.requests().empty()); // no login page asked for, no credentials sent
    }
}

// The second simulator presents the same certificate as the unit, so the pinned key would match
// there too. What has to stop the page is the address: a different port in the first case, a
// different name in the second.
TEST(WebConsoleBoundaries, ASelfSignedCertificateIsAcceptedForTheUnitsHostAndPortOnly) {
    struct Case {
        const char *name;
        QString host;
        bool unitsPort;
    };
    // clang-format off
    const Case cases[] = {
        {"another port of the unit's host, the same certificate", QStringLiteral("127.0.0.1"), false},
        {"another name of the unit's host, the unit's port",      QStringLiteral("localhost"), true},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::UnitSimulator unit({.https = true});
        unit.start();
        sim::UnitSimulator other({.https = true}); // the build's certificate, as the unit's
        other.start();

        ConsoleHarness console;
        const Configuration config = unitConfig(unit, {.useMobileUI = false, .useHttps = true});
        pinTo(console, config, "unit");
        auto state = console.open(config);
        ASSERT_TRUE(consoleReady(console, state));
        EXPECT_FALSE(state->hasLoadError());
        EXPECT_EQ(unit.requests(RequestKind::consoleLogin).size(), 1u);
        EXPECT_TRUE(QDir(console.platform.paths.folder.path() +
                         QStringLiteral("/WebView2_https/127.0.0.1_%1").arg(unit.port()))
                        .exists());

        // With "localhost" and the unit's port the page would reach the unit itself under another
        // name, so that case shows in the unit's record and the other one in the second
        // simulator's. Both are checked below.
        const int port = c.unitsPort ? unit.port() : other.port();
        console.runScript(
            QStringLiteral("location.href = 'https://%1:%2/sim-console/opened'").arg(c.host).arg(port));
        ASSERT_TRUE(waitUntil([&] { return state->hasLoadError(); }));
        EXPECT_TRUE(other.requests().empty());
        EXPECT_TRUE(requestsTo(unit, "/sim-console/opened").empty());
        EXPECT_TRUE(console.item("loadErrorPanel")->isVisible());
        EXPECT_FALSE(state->loadError().isEmpty());

        // The unit itself still loads.
        state->goHome();
        // The second login request is the one from goHome. Waiting for it first keeps the progress
        // of an earlier load from ending the wait.
        ASSERT_TRUE(waitUntil([&] {
            return unit.requests(RequestKind::consoleLogin).size() == 2 && state->loadProgress() >= 1.0;
        }));
        EXPECT_FALSE(state->hasLoadError());
    }
}

} // namespace
} // namespace nubrela
