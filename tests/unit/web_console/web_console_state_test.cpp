// The console screen's state over a fake browser: its start-up and the missing-runtime panel, the
// exit, and which certificates, challenges and load failures it accepts or shows.
#include "app/features/console/web_console_screen_state.h"
#include "app/features/console/web_view_addresses.h"
#include "app/platform/testing/fake_browser_platform.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/testing/test_platform.h"
#include "app/service/certificate_decision.h"
#include "tests/support/event_loop_waits.h"
#include "tests/unit/web_console/fake_speech_service.h"

#include <QCoroTask>
#include <QPointer>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace std::chrono_literals;
using testing::FakeBrowserPlatform;
using testing::FakeBrowserView;
using testing::waitUntil;

// Name, username and password are overwritten whatever the caller passes; host and port are only
// filled in when left out. The capitals in the default host matter: the tests expect unit.local in
// the profile folder and in the certificate and challenge checks, so they also cover the
// case-insensitive comparison.
Configuration consoleUnit(Configuration::Fields fields = {}) {
    fields.name = QStringLiteral("Magazzino nord");
    if (fields.url.isEmpty()) fields.url = QStringLiteral("Unit.Local");
    if (fields.port == 0) fields.port = 8443;
    fields.username = QStringLiteral("admin");
    fields.password = QStringLiteral("admin");
    return Configuration(std::move(fields));
}

// Short limits let a test wait past the logout limit in a fraction of a second.
Durations shortDurations() {
    Durations d;
    d.logoutLimit = 200ms;
    d.autoHideDelay = 200ms;
    return d;
}

// A console screen pushed on a fake navigator, with fakes for the browser, speech and dialogs.
// Members are built in the order they are declared and destroyed in reverse, so whatever is handed
// to another member, such as platform to services or navigator to factory, has to stay above it.
struct ConsoleFixture {
    explicit ConsoleFixture(const Configuration &config = consoleUnit()) {
        navigator.setRoot(QStringLiteral("HomeScreen"), new QObject);
        state = new WebConsoleScreenState(
            factory.context(), config,
            WebConsoleScreenParts{browser, std::make_unique<testing::FakeSpeechService>()});
        navigator.push(QStringLiteral("WebConsoleScreen"), state);
    }

    void show() {
        state->shown();
        // Initialization ends on failure as well as on success, so callers still have to check
        // environmentReady() or hasInitError().
        EXPECT_TRUE(waitUntil([&] { return !state->isInitializing(); }));
    }

    // The view's item has been made: the browser view and its first request exist.
    FakeBrowserView &attach() {
        // The environment has to be ready before a view can be attached to it, hence the wait
        // inside show() comes first.
        show();
        EXPECT_TRUE(state->environmentReady());
        EXPECT_NE(state->attachView(&viewItem, nullptr), nullptr);
        return *browser.lastView;
    }

    // Counts over the whole life of the fixture, adding one for each recorded pop.
    int pops() const {
        int count = 0;
        for (const auto &call : navigator.calls()) count += call.action == QLatin1String("pop");
        return count;
    }

    testing::TestPlatform platform;
    Services services{platform.services(), shortDurations()};
    // Before the navigator: the screens it still holds at the end give their environments back
    // to the browser as they go.
    FakeBrowserPlatform browser;
    testing::FakeNavigator navigator;
    testing::FakeDialogPresenter dialogs;
    ScreenFactory factory{services, navigator, dialogs};
    QObject viewItem;
    // Turns null when the state is deleted, which is how the exit test sees that the screen has
    // closed.
    QPointer<WebConsoleScreenState> state;
};

TEST(WebConsoleStartup, WithoutTheRuntimeThePanelSaysSoAndRetryBringsTheConsoleUp) {
    ConsoleFixture console;
    console.browser.runtimeInstalled = false;
    console.show();
    EXPECT_TRUE(console.state->hasInitError());
    EXPECT_EQ(console.state->initError(),
              QStringLiteral("Bad state: Microsoft Edge WebView2 Runtime non risulta installato."));
    EXPECT_FALSE(console.state->environmentReady());
    // The runtime is checked before an environment is requested, so the browser was not asked for
    // any folder.
    EXPECT_TRUE(console.browser.folders.isEmpty());

    // Installed meanwhile: the retry brings the console up without reopening the screen.
    console.browser.runtimeInstalled = true;
    console.state->retryInitialization();
    ASSERT_TRUE(waitUntil([&] { return console.state->environmentReady(); }));
    EXPECT_FALSE(console.state->hasInitError());
    ASSERT_EQ(console.browser.folders.size(), 1);
    // The folder is made of the scheme, the lower-cased host and the port: Unit.Local on 8443 over
    // http gives WebView2_http/unit.local_8443.
    EXPECT_EQ(console.browser.folders[0],
              console.platform.paths.folder.path() + QStringLiteral("/WebView2_http/unit.local_8443"));
    // Attached by hand, because the fixture's attach() would show the screen a second time.
    ASSERT_NE(console.state->attachView(&console.viewItem, nullptr), nullptr);
    ASSERT_EQ(console.browser.lastView->loads.size(), 1);
    EXPECT_EQ(console.browser.lastView->loads[0].url, buildLoginUri(consoleUnit()));
}

TEST(WebConsoleStartup, AnEnvironmentThatCannotBeMadeShowsItsReasonUntilRetried) {
    ConsoleFixture console;
    console.browser.environmentFailure = QStringLiteral("Cannot create the folder /x");
    console.show();
    ASSERT_TRUE(console.state->hasInitError());
    EXPECT_EQ(console.state->initError(), QStringLiteral("Cannot create the folder /x"));
    // The failure is lifted before the retry, so the second attempt can succeed on the same
    // screen.
    console.browser.environmentFailure.clear();
    console.state->retryInitialization();
    EXPECT_TRUE(waitUntil([&] { return console.state->environmentReady(); }));
}

TEST(WebConsoleExit, TwoPressesIssueOneLogoutAndCloseOnce) {
    ConsoleFixture console;
    FakeBrowserView &view = console.attach();
    console.state->logoutAndClose();
    // The second press arrives while the first exit is still waiting for its logout page, and must
    // not start another one.
    console.state->logoutAndClose();
    ASSERT_EQ(view.loads.size(), 2); // the login, then one logout
    EXPECT_EQ(view.loads[1].url, buildLogoutUri(consoleUnit()));
    view.callbacks.loadStarted();
    view.callbacks.loadStopped(); // the logout page: the screen may close now
    // The state is deleted once the logout page has loaded, so the view is not touched from here
    // on.
    ASSERT_TRUE(waitUntil([&] { return !console.state; }));
    // Past the logout limit of a second exit, if one ran.
    ASSERT_TRUE(testing::waitPastLimit(console.services.durations().logoutLimit));
    EXPECT_EQ(console.pops(), 1);
}

// The certificates the build made for the simulated units.
QList<QSslCertificate> chainOf(const char *name) {
    // A missing file or an unset variable gives an empty list, not an error.
    return QSslCertificate::fromPath(qEnvironmentVariable("NUBRELA_TEST_CERT_DIR") + QLatin1Char('/') +
                                     QLatin1String(name) + QStringLiteral(".crt"));
}

TEST(WebConsoleRules, CertificatesAreAcceptedForTheUnitsHostAndPortWithItsPinnedKeyOnly) {
    const QList<QSslCertificate> pinned = chainOf("unit"), other = chainOf("unit-other");
    // With empty chains the cases that expect a refusal would pass without comparing any key, so
    // both files must have loaded.
    ASSERT_FALSE(pinned.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    struct Case {
        const char *name;
        bool https;
        QString host;
        int port;
        QList<QSslCertificate> chain;
        bool accepted;
    };
    // clang-format off
    const Case cases[] = {
        {"the unit with its pinned key", true,  QStringLiteral("unit.local"), 8443, pinned, true},
        {"the unit in capitals",         true,  QStringLiteral("UNIT.LOCAL"), 8443, pinned, true},
        {"the unit with another key",    true,  QStringLiteral("unit.local"), 8443, other,  false},
        {"the unit with no certificate", true,  QStringLiteral("unit.local"), 8443, {},     false},
        {"another port",                 true,  QStringLiteral("unit.local"), 8444, pinned, false},
        {"another host, the same port",  true,  QStringLiteral("other.local"), 8443, pinned, false},
        {"a unit reached over http",     false, QStringLiteral("unit.local"), 8443, pinned, false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Configuration config = consoleUnit({.useHttps = c.https});
        ConsoleFixture console(config);
        // The pin is awaited before the view exists, so it is already stored when the callback
        // looks it up. It is taken from the first certificate of the unit's chain in every case,
        // including those that present another chain or none.
        QCoro::waitFor(console.services.configurations().certificatePins().pin(
            config, presentedCertificate(pinned.first())));
        // Host, port and key must all match, and the unit must be configured for https: the last
        // case presents the right host, port and key and is still refused.
        EXPECT_EQ(console.attach().callbacks.certificateError(c.host, c.port, c.chain), c.accepted);
    }
}

// Matching the host and port is not enough: without a stored pin there is no key to compare with,
// so the certificate is refused.
TEST(WebConsoleRules, AUnitWithNoPinHasNoUnverifiedCertificateAccepted) {
    ConsoleFixture console(consoleUnit({.useHttps = true}));
    EXPECT_FALSE(
        console.attach().callbacks.certificateError(QStringLiteral("unit.local"), 8443, chainOf("unit")));
}

TEST(WebConsoleRules, TheWebServersChallengeIsAnsweredForTheUnitsSchemeHostAndPortOnly) {
    struct Case {
        const char *name;
        const char *url;
        bool answered;
    };
    // clang-format off
    const Case cases[] = {
        {"the unit",         "http://unit.local:8443/",  true},
        {"in capitals",      "http://UNIT.local:8443/x", true},
        {"another port",     "http://unit.local:8444/",  false},
        {"another host",     "http://other.local:8443/", false},
        {"another scheme",   "https://unit.local:8443/", false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The web server's login differs from the admin login that consoleUnit() sets, so the
        // checks below would notice if the wrong pair were sent.
        ConsoleFixture console(consoleUnit({.enableWebServerAuth = true,
                                            .webServerUsername = QStringLiteral("web"),
                                            .webServerPassword = QStringLiteral("secret")}));
        const auto answer =
            console.attach().callbacks.authenticationChallenge(QUrl(QString::fromLatin1(c.url)));
        // An empty answer means that the challenge gets no credentials. A different scheme alone
        // is enough for that, even with the same host and port.
        EXPECT_EQ(answer.has_value(), c.answered);
        if (answer) {
            EXPECT_EQ(answer->user, QStringLiteral("web"));
            EXPECT_EQ(answer->password, QStringLiteral("secret"));
        }
    }
}

TEST(WebConsoleRules, AnAnsweredPageIsShownAndOnlyAnUnreachedOneGetsThePanel) {
    using Type = BrowserLoadError::Type;
    struct Case {
        const char *name;
        bool mainFrame;
        Type type;
        bool panel;
    };
    // clang-format off
    const Case cases[] = {
        {"404, 500 or a refused login", true,  Type::answeredWithErrorStatus, false},
        {"no connection",               true,  Type::other,                   true},
        {"a refused certificate",       true,  Type::certificate,             true},
        {"cut off by a newer load",     true,  Type::connectionAborted,       false},
        {"a sub-frame",                 false, Type::other,                   false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleFixture console;
        FakeBrowserView &view = console.attach();
        // The load is started first, as a browser would report it, so the error falls on a load in
        // progress.
        view.callbacks.loadStarted();
        view.callbacks.loadError(c.mainFrame, {c.type, QStringLiteral("net::ERR_SOMETHING")});
        // The panel needs both a main-frame failure and a type that means no page arrived. An
        // error status comes with a page of its own to show, and an aborted load has been replaced
        // by a newer one.
        EXPECT_EQ(console.state->hasLoadError(), c.panel);
        if (c.panel) {
            EXPECT_EQ(console.state->loadError(), QStringLiteral("net::ERR_SOMETHING"));
        }
        if (c.mainFrame) {
            // The panel resets the progress to 0, while a main-frame error without a panel counts
            // as finished, at 1. The sub-frame case is left out, as its error does not settle the
            // page's own progress.
            EXPECT_DOUBLE_EQ(console.state->loadProgress(), c.panel ? 0.0 : 1.0);
        }
    }
}

} // namespace
} // namespace nubrela
