/*
 * Drives the console screen with the real browser against simulated units and checks what reaches
 * the unit, the screen, the system's URL launcher and the speech service. A test starts a unit,
 * opens a console configured for that unit's port and waits for its page; then it acts through the
 * screen's state, through scripts in the page or through real clicks, and reads the recorded
 * requests and calls. The unit has to run before the configuration is made, because the port comes
 * from it. Pages load asynchronously, so results are waited for, and a check that something did
 * not happen first lets enough time or traffic pass. The main function prepares the browser's
 * environment before Qt starts and then runs the tests.
 */
#include "tests/e2e/web_console/console_harness.h"
#include "tests/support/test_watchdog.h"

#include "app/features/console/web_view_addresses.h"
#include "app/platform/testing/fake_browser_platform.h"

#include <unit_simulator.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <unistd.h>

// The QML module is linked in statically: without this reference the linker may drop the plugin,
// and the import of the module would fail at run time.
Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

namespace nubrela {
namespace {

using namespace std::chrono_literals;
using sim::RequestKind;
using testing::ConsoleHarness;
using testing::consoleReady;
using testing::requestsTo;
using testing::unitConfig;
using testing::waitUntil;

// A unit whose web server asks for Basic authentication as "web" / "secret".
sim::UnitOptions behindBasicAuth() {
    // The same pair that openWithBasicAuth sends by default; change both together.
    return {.basicAuth = std::pair<std::string, std::string>{"web", "secret"}};
}

// Opens the desktop console of unit with the web server's Basic authentication switched on.
QPointer<WebConsoleScreenState> openWithBasicAuth(ConsoleHarness &console, const sim::UnitSimulator &unit,
                                                  const QString &webPassword = QStringLiteral("secret"),
                                                  Configuration::Fields fields = {}) {
    // These four settings replace whatever the caller put in fields; others, such as the url, are
    // kept.
    fields.useMobileUI = false;
    fields.enableWebServerAuth = true;
    fields.webServerUsername = QStringLiteral("web");
    fields.webServerPassword = webPassword;
    return console.open(unitConfig(unit, std::move(fields)));
}

// A desktop console open and ready on a simulated unit of its own.
struct OpenWebConsole : ::testing::Test {
    // If the page never gets ready, the failed assertion here makes GoogleTest skip the test body,
    // so the tests can rely on a non-null state.
    void SetUp() override {
        unit.start();
        state = console.open(unitConfig(unit, {.useMobileUI = false}));
        ASSERT_TRUE(consoleReady(console, state));
    }

    // The order matters: members are destroyed in reverse, so the console and its browser go
    // first, while the unit they talk to still exists.
    sim::UnitSimulator unit;
    ConsoleHarness console;
    QPointer<WebConsoleScreenState> state;
};

// Follows one session through login, home and logout, then goes over all that the unit recorded:
// the screen's own requests carry the header, those made by the page don't.
TEST(WebConsole, TheLoginRequestAndWhichRequestsCarryTheWebServerAuthorization) {
    struct Case {
        const char *name;
        bool mobile;
        bool enableVisuale;
        // Separate from enableVisuale, because the switch can be on with no value given; the
        // mobile case has a null string there.
        std::optional<QString> visuale;
        std::string loginPath, logoutPath, view;
    };
    // clang-format off
    const Case cases[] = {
        {"desktop with a view", false, true, QStringLiteral("7"), "/", "/", "7"},
        {"mobile, view switched on but empty", true, true, QString(), "/mobile/", "/mobile/control.php", ""},
    };
    // clang-format on
    const QString password = QString::fromUtf8("p&w= \u00e8");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::UnitSimulator unit;
        unit.start();
        unit.setCredentials("op", password.toStdString());
        ConsoleHarness console;
        const Configuration config = unitConfig(unit, {.username = QStringLiteral("op"),
                                                       .password = password,
                                                       .useMobileUI = c.mobile,
                                                       .enableVisuale = c.enableVisuale,
                                                       .visuale = c.visuale,
                                                       .enableWebServerAuth = true,
                                                       .webServerUsername = QStringLiteral("web"),
                                                       .webServerPassword = QStringLiteral("secret")});
        const std::string authorization = "Basic " + QByteArray("web:secret").toBase64().toStdString();
        auto state = console.open(config);
        ASSERT_TRUE(waitUntil([&] { return !unit.requests(RequestKind::consoleLogin).empty(); }));
        // A copy of the first login request, so the checks below are not affected by requests that
        // arrive meanwhile.
        const auto login = unit.requests(RequestKind::consoleLogin).front();
        EXPECT_EQ(login.path, c.loginPath);
        EXPECT_EQ(login.param("username"), "op");
        EXPECT_EQ(login.param("password"), password.toStdString());
        // Looks at the raw query, since the decoded value can't show how it was written. In "p&w=
        // è" the & becomes %26, the = %3D, the space %20 and the è its two UTF-8 bytes %C3%A8; a
        // bare & would have cut the password off after "p".
        EXPECT_NE(login.query.find("password=p%26w%3D%20%C3%A8"), std::string::npos) << login.query;
        // An empty view has to leave the parameter out altogether, not send "view=" with nothing
        // behind it, hence the count and not the value.
        EXPECT_EQ(login.params.count("view"), c.view.empty() ? 0u : 1u);
        if (!c.view.empty()) {
            EXPECT_EQ(login.param("view"), c.view);
        }
        EXPECT_EQ(login.header("User-Agent"), consoleUserAgent(c.mobile).toStdString());
        EXPECT_EQ(login.header("authorization"), authorization);
        EXPECT_TRUE(QDir(console.platform.paths.folder.path() +
                         QStringLiteral("/WebView2_http/127.0.0.1_%1").arg(unit.port()))
                        .exists());

        // The page polls the unit by itself: those requests carry no authorization.
        ASSERT_TRUE(waitUntil([&] { return requestsTo(unit, "/sim-console/alerts").size() >= 2; }));
        ASSERT_TRUE(consoleReady(console, state));
        state->goHome();
        // One login from opening and one from goHome, so both ways of asking for the login page
        // are covered by the loop below.
        ASSERT_TRUE(waitUntil([&] { return unit.requests(RequestKind::consoleLogin).size() == 2; }));
        state->logoutAndClose();
        ASSERT_TRUE(waitUntil([&] { return !state; }));
        ASSERT_EQ(unit.requests(RequestKind::consoleLogout).size(), 1u);
        EXPECT_EQ(unit.requests(RequestKind::consoleLogout).front().path, c.logoutPath);
        // Runs only after the screen has closed, so that the logout is on record too.
        for (const auto &request : unit.requests()) {
            SCOPED_TRACE(request.path + "?" + request.query);
            // The request's kind decides what is expected: login and logout need the full header,
            // anything else none.
            const bool screensOwn =
                request.kind == RequestKind::consoleLogin || request.kind == RequestKind::consoleLogout;
            EXPECT_EQ(request.header("authorization"), screensOwn ? authorization : "");
        }
    }
}

// The unit asks for Basic authentication under either name, but the console is configured for
// 127.0.0.1. Moving the page to localhost must not bring the credentials along.
TEST(WebConsole, TheBasicChallengeOfAnotherHostIsCancelled) {
    sim::UnitSimulator unit(behindBasicAuth());
    unit.start();
    ConsoleHarness console;
    auto state = openWithBasicAuth(console, unit);
    ASSERT_TRUE(consoleReady(console, state));
    // Drops the login requests, which rightly carried the header, so that the record starts with
    // the navigation.
    unit.clearRequests();
    // The same unit under another name is another host.
    console.runScript(
        QStringLiteral("location.href = 'http://localhost:%1/sim-console/opened'").arg(unit.port()));
    ASSERT_TRUE(waitUntil([&] {
        return !requestsTo(unit, "/sim-console/opened").empty() && state->loadProgress() >= 1.0;
    })) << "the navigation to the other host";
    // A cancelled challenge leaves nothing to wait for. Once a later request of the page has
    // arrived, a repeat of the navigation with credentials would be on record as well.
    ASSERT_TRUE(pageCaughtUp(console, unit)) << "a request of the page after the navigation";
    ASSERT_FALSE(requestsTo(unit, "/sim-console/opened").empty());
    for (const auto &request : requestsTo(unit, "/sim-console/opened"))
        EXPECT_EQ(request.header("authorization"), "");
}

TEST(WebConsole, RefusedCredentialsAreNotOfferedAgainAndAgain) {
    sim::UnitSimulator unit(behindBasicAuth());
    unit.start();
    ConsoleHarness console;
    auto state = openWithBasicAuth(console, unit, QStringLiteral("wrong"));
    // Ready means here that the unit's refusal has loaded as a page; no successful login is
    // involved.
    ASSERT_TRUE(consoleReady(console, state)) << "the refused page";
    ASSERT_TRUE(pageCaughtUp(console, unit)) << "a request of the page after the refusal";
    // An upper bound and not an exact count: a few attempts are allowed, but offering the wrong
    // password at each new challenge would soon go beyond it.
    EXPECT_LE(unit.requests(RequestKind::consoleLogin).size(), 3u);
}

// The host is configured as "LocalHost", while browsers put host names in lower case. The
// challenge comes from "localhost", so a comparison that minds the case would refuse it.
TEST(WebConsole, TheChallengeOfTheConfiguredHostInAnyCaseGetsTheCredentials) {
    sim::UnitSimulator unit(behindBasicAuth());
    unit.start();
    ConsoleHarness console;
    // No header of its own reaches the unit here: the page's navigation is challenged.
    auto state =
        openWithBasicAuth(console, unit, QStringLiteral("secret"), {.url = QStringLiteral("LocalHost")});
    ASSERT_TRUE(consoleReady(console, state));
    unit.clearRequests();
    console.runScript(QStringLiteral("location.href = '/sim-console/opened'"));
    ASSERT_TRUE(waitUntil([&] {
        // The navigation may be recorded twice, first without the header and then with it after
        // the challenge, so one request carrying it is enough.
        for (const auto &request : requestsTo(unit, "/sim-console/opened"))
            if (!request.header("authorization").empty()) return true;
        return false;
    })) << "the challenged navigation to /sim-console/opened carrying the credentials";
    ASSERT_TRUE(waitUntil([&] {
        return console.currentUrl().path() == QLatin1String("/sim-console/opened");
    })) << "the page /sim-console/opened shown";
}

// Separates a unit that answers with an error from one that can't be reached: an answered 401, 404
// or 500 is shown as the page it is, and only a failed connection brings up the panel.
TEST(WebConsole, TheUnitsAnsweredErrorPagesAreShownAndOnlyAnUnreachedPageGetsThePanel) {
    enum class Answer { notFound, serverError, refusedBasicLogin, nothingListens };
    struct Case {
        const char *name;
        Answer answer;
        bool panel;
        QString title; // of the page shown
    };
    // clang-format off
    const Case cases[] = {
        {"404",                   Answer::notFound,          false, QStringLiteral("Not found")},
        {"500",                   Answer::serverError,       false, QStringLiteral("Server error")},
        {"refused Basic login",   Answer::refusedBasicLogin, false, QStringLiteral("Unauthorized")},
        {"nothing at that port",  Answer::nothingListens,    true,  QString()},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim::UnitOptions options;
        // Only this case makes the unit ask for a login, and the console below is configured with
        // a wrong password. The other cases send that password too, but their unit doesn't ask for
        // one.
        if (c.answer == Answer::refusedBasicLogin)
            options.basicAuth = std::pair<std::string, std::string>{"web", "secret"};
        sim::UnitSimulator unit(options);
        unit.start();
        ConsoleHarness console;
        auto state = console.open(unitConfig(unit, {.useMobileUI = false,
                                                    .enableWebServerAuth = true,
                                                    .webServerUsername = QStringLiteral("web"),
                                                    .webServerPassword = QStringLiteral("wrong")}));
        // The page has to be there first: the scripts below navigate from it.
        ASSERT_TRUE(consoleReady(console, state));
        QString address = QStringLiteral("/sim-console/missing");
        if (c.answer == Answer::serverError) {
            // Set only after the console is ready, so that the first load is not affected by the
            // fault.
            unit.setFault(RequestKind::consolePage, {.statusCode = 500,
                                                     .body = "<title>Server error</title><h1>500</h1>",
                                                     .contentType = "text/html"});
            address = QStringLiteral("/sim-console/opened");
        } else if (c.answer == Answer::nothingListens) {
            // Started only to get a port number. The simulator ends with this block, so nothing
            // listens there any more when the script goes to that address.
            sim::UnitSimulator closed;
            address = QStringLiteral("http://127.0.0.1:%1/").arg(closed.start());
        }
        // The refused login has already put its page on the screen, so that case needs no
        // navigation.
        if (c.answer != Answer::refusedBasicLogin)
            console.runScript(QStringLiteral("location.href = '%1'").arg(address));
        // A page is recognized by its title together with a finished load. For the unreached port
        // there is no page to name, so the error itself is waited for.
        ASSERT_TRUE(waitUntil([&] {
            return c.panel ? state->hasLoadError()
                           : console.webView()->property("title").toString() == c.title &&
                                 state->loadProgress() >= 1.0;
        })) << console.webView()->property("title").toString().toStdString();
        EXPECT_EQ(state->hasLoadError(), c.panel);
        EXPECT_EQ(console.item("loadErrorPanel")->isVisible(), c.panel);
    }
}

// Starts without the browser runtime, checks that neither a view nor a request comes about, then
// switches the runtime on and brings the same screen up through the retry button.
TEST(WebConsole, WithoutTheRuntimeThePanelShowsAndRetryBringsTheConsoleUpOnceInstalled) {
    sim::UnitSimulator unit;
    unit.start();
    // Wraps the real browser, so that the retry can load a real page; only the answer about the
    // runtime is changed. It is declared before the console, which uses it, and so outlives it.
    testing::FakeBrowserPlatform browser(ConsoleHarness::realBrowser());
    browser.runtimeInstalled = false;
    ConsoleHarness console;
    auto state = console.open(unitConfig(unit, {.useMobileUI = false}), &browser);
    // The panel may not exist yet at the first looks, so the item is tested for null before its
    // visibility is read.
    ASSERT_TRUE(waitUntil(
        [&] { return console.item("initErrorPanel") && console.item("initErrorPanel")->isVisible(); }));
    QQuickItem *panel = console.item("initErrorPanel");
    QQuickItem *message = nullptr;
    // Searches below the panel only, so that an item of the same name elsewhere on the screen
    // can't be picked up.
    for (QQuickItem *label : panel->findChildren<QQuickItem *>())
        if (label->objectName() == QLatin1String("errorMessage")) message = label;
    ASSERT_TRUE(message);
    EXPECT_EQ(message->property("text").toString(),
              QStringLiteral("Bad state: Microsoft Edge WebView2 Runtime non risulta installato."));
    EXPECT_FALSE(console.webView());
    EXPECT_TRUE(unit.requests().empty());

    // Changed while the screen stays open; the retry has to ask again and not rely on the first
    // answer.
    browser.runtimeInstalled = true;
    QQuickItem *retry = nullptr;
    for (QQuickItem *button : panel->findChildren<QQuickItem *>())
        if (button->objectName() == QLatin1String("retryButton")) retry = button;
    ASSERT_TRUE(retry);
    // Where the push transition has left it.
    ASSERT_TRUE(waitUntil([&] { return !console.item("navigationStack")->property("busy").toBool(); }));
    // Clicks the middle of the button in window coordinates: a button of 100 by 40 with its corner
    // at (20, 300) is hit at (70, 320). This is why the transition has to be over first.
    QTest::mouseClick(static_cast<QWindow *>(retry->window()), Qt::LeftButton, {},
                      retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
    ASSERT_TRUE(consoleReady(console, state));
    EXPECT_FALSE(panel->isVisible());
    // Just one login: neither the failed start nor the retry has asked for the page twice.
    EXPECT_EQ(unit.requests(RequestKind::consoleLogin).size(), 1u);
}

// Covers the two ways out of the page: a mailto or tel link goes to the URL launcher and leaves
// the page as it is, while a new window replaces the page in the same view and launches nothing.
TEST_F(OpenWebConsole, ForeignSchemesGoToTheSystemAndNewWindowsLoadInTheSameView) {
    // Kept for the comparison after the clicks: a launched link must not navigate the view.
    const QUrl page = console.currentUrl();

    // Real clicks: the browser hands a foreign scheme on only for a user's gesture. The links are
    // pinned again until they are drawn in place: a click goes where the page was last drawn, and
    // a page still settling may drop what the script did.
    const QString pinLinks =
        QStringLiteral("function pin(a, top) { a.style.cssText = 'position:fixed;left:0;top:' + top + "
                       "'px;width:300px;height:80px;"
                       "display:block;background:#ddd;z-index:9'; }"
                       "pin(document.getElementById('mail-link'), 0);"
                       "var a = document.getElementById('pinned-tel') || document.createElement('a');"
                       "a.id = 'pinned-tel'; a.href = 'TEL:+390000000000'; a.textContent = 'tel';"
                       "document.body.appendChild(a); pin(a, 100);");
    QQuickItem *view = console.webView();
    // The page is loaded before the push's transition has ended on a busy machine: the view is
    // where the clicks and the looks go only once the stack is at rest.
    ASSERT_TRUE(waitUntil([&] { return !console.item("navigationStack")->property("busy").toBool(); }))
        << "the console's push ended";
    // Where the view is now: asked at each look and click, not once.
    const auto origin = [view] { return view->mapToScene(QPointF(0, 0)); };
    int looks = 0;
    QRgb seenMail = 0, seenTel = 0;
    ASSERT_TRUE(waitUntil([&] {
        // Pins at looks 0, 20, 40 and so on, often enough to repeat a lost script without
        // disturbing the layout at each look. The script reuses the element "pinned-tel", so
        // repeats add no further links.
        if (looks++ % 20 == 0) console.runScript(pinLinks);
        const QImage drawn = qobject_cast<QQuickWindow *>(view->window())->grabWindow();
        // The mail link covers y 0 to 80 and the tel link y 100 to 180, both 300 wide, so (100,
        // 40) and (100, 140) lie well inside them. The clicks below use the same points.
        seenMail = drawn.pixel((origin() + QPointF(100, 40)).toPoint());
        seenTel = drawn.pixel((origin() + QPointF(100, 140)).toPoint());
        // The links' background #ddd written out. When both points show it, the links are drawn
        // where the clicks will go.
        const QRgb pinned = qRgb(0xdd, 0xdd, 0xdd);
        return seenMail == pinned && seenTel == pinned;
    })) << "the two links drawn where they were pinned; last seen there #"
        << std::hex << seenMail << " and #" << seenTel << " with the view at " << origin().x() << ","
        << origin().y();
    // A busy browser may drop a click that comes while it is still taking the page in: click
    // again until the link is followed.
    auto &launched = console.platform.urlLauncher.launched;
    // Here count is the total number of launches wanted, not the number to add. A click is made
    // only while that total is missing, and each click gets three seconds to take effect before
    // the next.
    const auto clickUntilLaunched = [&](QPointF at, qsizetype count) {
        return waitUntil([&] {
            if (launched.size() < count) {
                QTest::mouseClick(static_cast<QWindow *>(view->window()), Qt::LeftButton, {},
                                  (origin() + at).toPoint());
                // The result is not needed: the condition is read again just below, and the outer
                // wait decides whether to click once more.
                waitUntil([&] { return launched.size() >= count; }, 3s);
            }
            return launched.size() >= count;
        });
    };
    ASSERT_TRUE(clickUntilLaunched(QPointF(100, 40), 1)) << "the mail link followed";
    // Counts from the present size and not to a fixed 2, because repeated clicks may have launched
    // the mail link more than once.
    ASSERT_TRUE(clickUntilLaunched(QPointF(100, 140), launched.size() + 1)) << "the tel link followed";
    EXPECT_EQ(launched.first(), QUrl(QStringLiteral("mailto:service@example.com")));
    // The link is written "TEL:" in the page; the scheme arrives in lower case, so capitals make
    // no difference to where it goes.
    EXPECT_EQ(launched.last().scheme(), QStringLiteral("tel"));
    const qsizetype launches = launched.size();
    EXPECT_EQ(console.currentUrl(), page);
    EXPECT_FALSE(state->hasLoadError());

    console.runScript(QStringLiteral("document.getElementById('open-window').click()"));
    ASSERT_TRUE(waitUntil([&] { return !requestsTo(unit, "/sim-console/opened").empty(); }));
    EXPECT_EQ(console.currentUrl().path(), QStringLiteral("/sim-console/opened"));
    // The new window's address is asked for once: it is not loaded in a window of its own and then
    // again in the view.
    EXPECT_EQ(requestsTo(unit, "/sim-console/opened").size(), 1u);
    EXPECT_EQ(console.platform.urlLauncher.launched.size(), launches);
}

// Both calls come before the event loop runs again, so the second meets an exit that is still
// under way and must add neither a logout nor a close.
TEST_F(OpenWebConsole, ExitTwiceLogsOutOnceAndClosesOnce) {
    // The console lies on top of one other page, so the depth has to go from 2 to 1; a second
    // close would show in the count of pop requests.
    ASSERT_EQ(console.stackDepth(), 2);
    state->logoutAndClose();
    state->logoutAndClose();
    ASSERT_TRUE(waitUntil([&] { return !state; }));
    // The screen is gone already, but a second exit could still be waiting for its logout; only
    // after the limit do the counts below mean anything.
    ASSERT_TRUE(testing::waitPastLimit(testing::testDurations().logoutLimit)); // of a second exit, if one ran
    EXPECT_EQ(unit.requests(RequestKind::consoleLogout).size(), 1u);
    EXPECT_EQ(console.popRequests(), 1);
    EXPECT_EQ(console.stackDepth(), 1);
}

// The unit takes the logout request and stays silent, so the time limit alone can close the
// screen. The elapsed time shows that it was waited for and that it took effect.
TEST_F(OpenWebConsole, AUnitThatNeverAnswersTheLogoutStillLetsTheConsoleClose) {
    // The logout is asked for only when the console closes.
    unit.setFault(RequestKind::consoleLogout, {.neverAnswer = true});
    QElapsedTimer clock;
    clock.start();
    state->logoutAndClose();
    ASSERT_TRUE(waitUntil([&] { return !state; }));
    const auto limit = testing::testDurations().logoutLimit.count();
    // The 50 ms allow for a timer that fires a little early; the 1500 ms above the limit leave
    // room for the closing itself.
    EXPECT_GE(clock.elapsed(), limit - 50);
    EXPECT_LT(clock.elapsed(), limit + 1500);
    // The logout did reach the unit and was not repeated when no answer came.
    EXPECT_EQ(unit.requests(RequestKind::consoleLogout).size(), 1u);
}

// Reads the script from the application's resources; the result is empty if it can't be opened.
QString speechScriptText() {
    QFile file(QStringLiteral(":/Nubrela/assets/js/speech_bridge.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(OpenWebConsole, ThePageSpeaksThroughTheApplication) {
    // A reference to the fake's live list: clearing it here starts a new record, and later calls
    // show up without asking for it again.
    auto &calls = console.tts->calls;
    // Matches a whole entry, spaces included, so a text that was trimmed or changed on the way is
    // not found.
    const auto spoken = [&](const QString &text) { return calls.contains(QStringLiteral("speak ") + text); };

    // The page's own button, with values outside the ranges.
    ASSERT_TRUE(waitUntil([&] {
        // Cleared on each attempt, so that the comparison below sees the calls of one click only.
        // If nothing was spoken within a second, the button is clicked again.
        calls.clear();
        console.runScript(QStringLiteral("document.getElementById('speech-text').value = 'Allarme zona 1';"
                                         "document.getElementById('speech-lang').value = 'en-GB';"
                                         "document.getElementById('speech-rate').value = '1.5';"
                                         "document.getElementById('speech-pitch').value = '0.1';"
                                         "document.getElementById('speech-volume').value = '-1';"
                                         "document.getElementById('speak').click();"));
        return waitUntil([&] { return spoken(QStringLiteral("Allarme zona 1")); }, 1s);
    }));
    // Values outside the ranges are brought to the nearest limit: rate 1.5 becomes 1, pitch 0.1
    // becomes 0.5 and volume -1 becomes 0. The order counts too: the settings come first, then a
    // stop of earlier speech, then the text.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("lang en-GB"), QStringLiteral("rate 1"),
                                  QStringLiteral("pitch 0.5"), QStringLiteral("volume 0"),
                                  QStringLiteral("stop"), QStringLiteral("speak Allarme zona 1")}));

    calls.clear();
    console.runScript(QStringLiteral("var u = new SpeechSynthesisUtterance('  due'); u.rate = '0.3';"
                                     "speechSynthesis.speak(u);"));
    ASSERT_TRUE(waitUntil([&] { return spoken(QStringLiteral("  due")); }));
    // What the utterance leaves out gets defaults, with it-IT as the language, and a rate given as
    // the string '0.3' ends up as 1. The entry has three spaces: one after "speak" and the two
    // that the text starts with.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("lang it-IT"), QStringLiteral("rate 1"),
                                  QStringLiteral("pitch 1"), QStringLiteral("volume 1"),
                                  QStringLiteral("stop"), QStringLiteral("speak   due")}));

    calls.clear();
    // Four calls, of which only stops may reach the service: a text of nothing but spaces is not
    // spoken.
    console.runScript(QStringLiteral(
        "speechSynthesis.pause(); speechSynthesis.resume(); speechSynthesis.speak({text: '   '});"
        "speechSynthesis.cancel();"));
    ASSERT_TRUE(waitUntil([&] { return calls.size() >= 2; }));
    // The condition never holds, so this simply runs the event loop for 300 ms and gives an
    // unwanted third call time to arrive.
    waitUntil([&] { return false; }, 300ms);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("stop"), QStringLiteral("stop")}));

    // Installed once per page: a second run leaves the page's speech as it is now.
    calls.clear();
    // Puts a recognizable function in the place of speak: it says "kept" whatever it is given. If
    // the script installed itself again, the text "x" would come through instead.
    console.runScript(
        QStringLiteral("speechSynthesis.speak = function () {"
                       "  nubrelaBridge.callHandler('SpeechBridge', {action: 'speak', text: 'kept'}); };"));
    console.runScript(speechScriptText());
    console.runScript(QStringLiteral("speechSynthesis.speak(new SpeechSynthesisUtterance('x'))"));
    // Waits for either text, so that a wrong result ends the wait at once and fails in the check
    // below, not by running into the limit.
    ASSERT_TRUE(waitUntil([&] { return spoken(QStringLiteral("kept")) || spoken(QStringLiteral("x")); }));
    EXPECT_TRUE(spoken(QStringLiteral("kept")));

    // A new page gets it again.
    state->goHome();
    // The replaced speak belonged to the old page; once the new one has loaded, the bridge has to
    // be there without the test running the script.
    ASSERT_TRUE(waitUntil([&] {
        return unit.requests(RequestKind::consoleLogin).size() == 2 && state->loadProgress() >= 1.0;
    }));
    ASSERT_TRUE(waitUntil([&] {
        calls.clear();
        console.runScript(QStringLiteral("speechSynthesis.speak(new SpeechSynthesisUtterance('di nuovo'))"));
        return waitUntil([&] { return spoken(QStringLiteral("di nuovo")); }, 1s);
    }));
    // The first call is the default language again, as set by the newly installed script; the
    // "kept" function passed on no language.
    EXPECT_EQ(calls.first(), QStringLiteral("lang it-IT"));
}

// Takes the three control actions in turn and clears the record before each, so that every one has
// to stop the speech by itself.
TEST_F(OpenWebConsole, ControlActionsSilenceSpeechFirst) {
    auto &calls = console.tts->calls;
    for (const auto &action :
         {&WebConsoleScreenState::goBack, &WebConsoleScreenState::reload, &WebConsoleScreenState::goHome}) {
        calls.clear();
        (state.data()->*action)();
        // Read right after the call, without running the event loop: the stop has to be given
        // within the action and not at some later point of the page load. Comparing the whole list
        // also rules out a second stop.
        EXPECT_EQ(calls, QStringList{QStringLiteral("stop")});
    }
}

} // namespace
} // namespace nubrela

// The environment variables are read when the browser engine starts, so they have to be set before
// it is initialized. Values given from outside are kept.
int main(int argc, char **argv) {
    // The browser as the tests run it however they are started: no GPU under the virtual display, and
    // no sandbox only when running as root, where it refuses to start with one.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The browser shares the graphics context with Qt Quick: set up before the application object.
    QtWebEngineQuick::initialize();
    // Lives until the tests have ended: the windows, the timers and the event loop that the waits
    // run all depend on it.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Comes after InitGoogleTest, which removes the GoogleTest options it knows from argc and
    // argv.
    nubrela::testing::installTestWatchdog(argc, argv);
    return RUN_ALL_TESTS();
}
