// The yardstick for the console benchmark: a window that opens one page in a bare WebEngineView,
// set up like the program (browser engine first, Material style, a shown window). Driven over its
// standard input by bench_console with the same line protocol as bench_console_app:
//   "open URL" -> "loaded MS" once the page has loaded; "close" -> "closed"; "quit".
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

class Driver : public QObject {
    Q_OBJECT
public:
    QQuickWindow *window = nullptr;

    void command(const std::string &line) {
        if (line.rfind("open ", 0) == 0) {
            m_waiting = true;
            m_clock.start();
            window->setProperty("pageUrl", QUrl(QString::fromStdString(line.substr(5))));
            window->setProperty("pageOpen", true);
        } else if (line == "close") {
            window->setProperty("pageOpen", false);
            say("closed");
        } else if (line == "quit") {
            QCoreApplication::quit();
        }
    }

    Q_INVOKABLE void loaded() {
        if (!m_waiting) return;
        m_waiting = false;
        say("loaded " + std::to_string(double(m_clock.nsecsElapsed()) / 1e6));
    }

    static void say(const std::string &line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    QElapsedTimer m_clock;
    bool m_waiting = false;
};

} // namespace

int main(int argc, char *argv[]) {
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    Driver driver;
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("driver"), QVariant::fromValue<QObject *>(&driver)}});
    engine.load(QUrl(QStringLiteral("qrc:/bare_webengine/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    driver.window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!driver.window) return 1;
    // Ready once its first frame is on screen, as the program's window says it.
    QObject::connect(
        driver.window, &QQuickWindow::frameSwapped, &driver, [] { Driver::say("ready"); },
        Qt::SingleShotConnection);
    driver.window->show();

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

#include "main.moc"
