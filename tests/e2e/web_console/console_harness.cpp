/*
 * Runs a web console screen in a real QML scene, against a simulated unit, for tests that drive it
 * from the same thread. The harness loads the scene, open() pushes a screen state onto its
 * navigator, and the accessors look items up by object name on each call, since screens come and
 * go. Waiting is done by pumping the event loop until a condition holds, so timers and page loads
 * go on meanwhile.
 */
#include "tests/e2e/web_console/console_harness.h"

#include "app/platform/browser/web_engine_platform.h"
#include "app/screens/translations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTimer>

namespace nubrela::testing {

using namespace std::chrono_literals;

namespace {

// Searches the visual tree depth first, parent before children; where two items share a name, the
// first one met wins.
QQuickItem *findItem(QQuickItem *root, const char *name) {
    if (!root) return nullptr;
    if (root->objectName() == QLatin1String(name)) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name)) return found;
    return nullptr;
}

} // namespace

Durations testDurations() {
    Durations d;
    d.autoHideDelay = 400ms;
    d.logoutLimit = 300ms;
    d.speechCallLimit = 300ms;
    return d;
}

// The condition is tested once more after the loop, so it can run again after it was true and must
// bear repeating. That last test also counts a condition met just as the limit ran out.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Name and port are overwritten; address, user name and password are filled in only when empty, so
// a test cannot ask for an empty password this way.
Configuration unitConfig(const sim::UnitSimulator &unit, Configuration::Fields fields) {
    fields.name = QStringLiteral("Magazzino nord");
    if (fields.url.isEmpty()) fields.url = QStringLiteral("127.0.0.1");
    fields.port = unit.port();
    if (fields.username.isEmpty()) fields.username = QStringLiteral("admin");
    if (fields.password.isEmpty()) fields.password = QStringLiteral("admin");
    return Configuration(std::move(fields));
}

std::vector<sim::RecordedRequest> requestsTo(const sim::UnitSimulator &unit, const std::string &path) {
    std::vector<sim::RecordedRequest> found;
    for (const auto &request : unit.requests())
        if (request.path == path) found.push_back(request);
    return found;
}

bool consoleReady(ConsoleHarness &console, const QPointer<WebConsoleScreenState> &state) {
    return waitUntil([&] { return state && state->loadProgress() >= 1.0 && console.webView(); });
}

bool waitPastLimit(std::chrono::milliseconds limit) {
    // Timers fall due in the order of their deadlines; the margin covers a coarse timer's slack.
    bool due = false;
    // Declared after the flag its timer writes to, so it is destroyed first and an early return
    // cancels the timer.
    QObject context;
    // A limit of 300 ms waits 300 + 30 + 1 = 331 ms.
    QTimer::singleShot(limit + limit / 10 + 1ms, Qt::PreciseTimer, &context, [&due] { due = true; });
    if (!waitUntil([&due] { return due; })) return false;
    bool queuedRun = false;
    // Posted behind what the expired timers have already queued, so that work runs before the wait
    // ends.
    QMetaObject::invokeMethod(
        &context, [&queuedRun] { queuedRun = true; }, Qt::QueuedConnection);
    return waitUntil([&queuedRun] { return queuedRun; });
}

bool pageCaughtUp(ConsoleHarness &console, const sim::UnitSimulator &unit) {
    // A fresh number for each call keeps an earlier call's recorded request from ending this wait
    // at once.
    static int round = 0;
    const std::string path = "/sim-console/caught-up-" + std::to_string(++round);
    console.runScript(QStringLiteral("fetch('%1')").arg(QString::fromStdString(path)));
    return waitUntil([&] { return !requestsTo(unit, path).empty(); });
}

ConsoleHarness::ConsoleHarness(Durations durations)
    : services(platform.services(), durations) {
    QObject::connect(&m_navigator, &QmlNavigator::popRequested, [this] { ++m_popRequests; });
    m_texts = std::make_unique<QmlTexts>(services.translations());
    m_screens = std::make_unique<ScreenFactory>(services, m_navigator, m_dialogs);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // Set before load(), because the root object takes its initial properties as it is created.
    m_engine->setInitialProperties(
        {{QStringLiteral("navigator"), QVariant::fromValue<QObject *>(&m_navigator)},
         {QStringLiteral("texts"), QVariant::fromValue<QObject *>(m_texts.get())}});
    m_engine->load(QUrl::fromLocalFile(QStringLiteral(NUBRELA_CONSOLE_HARNESS)));
    if (!m_engine->rootObjects().isEmpty())
        if (auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst()))
            m_root = window->contentItem();
}

ConsoleHarness::~ConsoleHarness() {
    // The scene goes first, while the navigator and texts it was given still exist; the
    // navigator's children follow.
    m_engine.reset();
    qDeleteAll(m_navigator.children());
    // processEvents() does not carry out deferred deletions, so those still pending are flushed
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Built on first use and then shared by every harness in the process.
BrowserPlatform &ConsoleHarness::realBrowser() {
    static WebEngineBrowserPlatform browser;
    return browser;
}

QPointer<WebConsoleScreenState> ConsoleHarness::open(const Configuration &config, BrowserPlatform *browser) {
    auto speech = std::make_unique<FakeSpeechService>();
    // A plain pointer kept for the test before ownership moves on with the screen's parts; it must
    // not be used once they are gone.
    tts = speech.get();
    ScreenContext &context = m_screens->context();
    auto *state = new WebConsoleScreenState(
        context, config, WebConsoleScreenParts{browser ? *browser : realBrowser(), std::move(speech)});
    m_navigator.push(QStringLiteral("WebConsoleScreen"), state);
    return state;
}

QQuickItem *ConsoleHarness::webView() const {
    return item("consoleWebView");
}

QQuickItem *ConsoleHarness::item(const char *objectName) const {
    return findItem(m_root, objectName);
}

QUrl ConsoleHarness::currentUrl() const {
    QQuickItem *view = webView();
    return view ? view->property("url").toUrl() : QUrl();
}

// Without a web view the script is dropped silently, and no result comes back; pageCaughtUp()
// gives the confirmation.
void ConsoleHarness::runScript(const QString &script) const {
    if (QQuickItem *view = webView())
        QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script));
}

// -1 tells a missing stack from an empty one, which gives 0.
int ConsoleHarness::stackDepth() const {
    QQuickItem *stack = item("navigationStack");
    return stack ? stack->property("depth").toInt() : -1;
}

} // namespace nubrela::testing
