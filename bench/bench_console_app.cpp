// The program's own window (the application root and Main.qml with the real platform services),
// driven by bench_console over its standard input with the same line protocol as the bare WebEngine
// window. The home screen shows the systems of the secure store, which bench_console has seeded;
// "ready" comes once it is on screen, as an operator meets it.
//   "point ID" the pointer comes to rest on the card of that system
//   "open ID"  taps the card of that system; "loaded MS" once the console's page has loaded
//   "close"    the console's exit; "closed" once the screen has gone
//   "quit"
#include "app/features/console/web_console_screen_state.h"
#include "app/features/home/home_screen_state.h"
#include "app/main.h"
#include "bench/quick_item_search.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QtQml/qqmlextensionplugin.h>

#include <unistd.h>

#include <cstdio>
#include <string>

Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

namespace {

using namespace nubrela;
using bench::findItem;

class Driver : public QObject {
    Q_OBJECT
public:
    Driver(AppRoot &root, QQuickWindow &window)
        : m_window(window) {
        QmlNavigator *navigator = root.navigator();
        // The splash replaces itself with the home screen; its cards can be tapped once its entry
        // has ended and it has been drawn.
        const auto homeShown = [this](const QString &screen, QObject *state) {
            if (screen != QLatin1String("HomeScreen")) return;
            m_home = qobject_cast<HomeScreenState *>(state);
            if (m_home) m_awaitHome.start();
        };
        m_awaitHome.setInterval(10);
        connect(&m_awaitHome, &QTimer::timeout, this, [this] {
            QQuickItem *stack = findItem(m_window.contentItem(), QStringLiteral("navigationStack"));
            if (!stack || stack->property("busy").toBool()) return;
            m_awaitHome.stop();
            connect(
                &m_window, &QQuickWindow::frameSwapped, this, [] { say("ready"); }, Qt::SingleShotConnection);
            m_window.update();
        });
        connect(navigator, &QmlNavigator::replaceRequested, this, homeShown);
        connect(navigator, &QmlNavigator::replaceAllRequested, this, homeShown);
        connect(navigator, &QmlNavigator::pushRequested, this, [this](const QString &screen, QObject *state) {
            if (screen != QLatin1String("WebConsoleScreen")) return;
            stage("pushed");
            m_console = qobject_cast<WebConsoleScreenState *>(state);
            if (m_console) {
                connect(m_console, &QObject::destroyed, this, [] { say("closed"); });
                connect(m_console, &WebConsoleScreenState::environmentChanged, this,
                        [this] { stage("environment"); });
            }
            m_findView.start();
        });
        // The browser item appears once the screen's environment exists; it cannot have loaded a
        // page within a millisecond of that.
        m_findView.setInterval(1);
        connect(&m_findView, &QTimer::timeout, this, [this] {
            QQuickItem *view = findItem(m_window.contentItem(), QStringLiteral("consoleWebView"));
            if (!view) return;
            m_findView.stop();
            stage("view");
            connect(view, SIGNAL(loadingChanged(QWebEngineLoadingInfo)), this,
                    SLOT(onLoadingChanged(QWebEngineLoadingInfo)));
        });
    }

    void command(const std::string &line) {
        if (line.rfind("point ", 0) == 0 && m_home) {
            m_home->pointAtCard(QString::fromStdString(line.substr(6)), true);
        } else if (line.rfind("open ", 0) == 0 && m_home) {
            m_waiting = true;
            m_clock.start();
            m_home->tapCard(QString::fromStdString(line.substr(5)));
        } else if (line == "close" && m_console) {
            m_console->logoutAndClose();
        } else if (line == "quit") {
            QCoreApplication::quit();
        }
    }

    // Where an open's time goes, on standard error for whoever profiles it.
    void stage(const char *name) const {
        if (m_waiting) std::fprintf(stderr, "stage %s %.1f\n", name, double(m_clock.nsecsElapsed()) / 1e6);
    }

    static void say(const std::string &line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

private Q_SLOTS:
    void onLoadingChanged(const QWebEngineLoadingInfo &info) {
        if (m_waiting && info.status() == QWebEngineLoadingInfo::LoadStartedStatus) stage("load started");
        if (!m_waiting || info.status() != QWebEngineLoadingInfo::LoadSucceededStatus) return;
        m_waiting = false;
        say("loaded " + std::to_string(double(m_clock.nsecsElapsed()) / 1e6));
    }

private:
    QQuickWindow &m_window;
    QPointer<HomeScreenState> m_home;
    QPointer<WebConsoleScreenState> m_console;
    QTimer m_awaitHome;
    QTimer m_findView;
    QElapsedTimer m_clock;
    bool m_waiting = false;
};

} // namespace

int main(int argc, char *argv[]) {
    // The program's identity: the same per-user folders as the program itself.
    QCoreApplication::setOrganizationName(QStringLiteral("Nubrela"));
    QCoreApplication::setApplicationName(QStringLiteral("Nubrela"));
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    AppRoot root;
    QQmlApplicationEngine engine;
    // Qt 6.4 finds a module's views through its qmldir on the import path, and each feature's module
    // is in the resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&root)}});
    engine.load(QUrl(QStringLiteral("qrc:/Nubrela/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window) return 1;
    Driver driver(root, *window);
    window->show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &driver, [&driver, &input, &pending] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) { // the benchmark has gone
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, std::size_t(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            driver.command(line);
        }
    });
    return app.exec();
}

#include "bench_console_app.moc"
