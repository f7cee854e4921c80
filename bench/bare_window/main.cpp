// The yardstick for the start-up benchmark: a bare Qt Quick Controls window set up exactly like
// the program (browser engine first, Material style, hidden window shown maximised), and nothing
// else.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>

int main(int argc, char *argv[]) {
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/bare/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window) return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            if (qEnvironmentVariableIsSet("NUBRELA_REPORT_FIRST_FRAME"))
                std::fprintf(stderr, "first-frame\n");
        },
        Qt::SingleShotConnection);
    window->showMaximized();
    return app.exec();
}
