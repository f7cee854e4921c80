#include "host/color_scheme_watcher.h"
#include "host/main_window_presenter.h"
#include "host/single_instance.h"

#include "app/main.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

#ifdef NUBRELA_WINDOWS_HOST
#include "host/win32/console_attach.h"
#include "host/win32/title_bar_theme.h"
#endif

Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

namespace {

// These name the per-user data folder of the preferences store and the browser profiles, so they
// must stay the same between releases.
void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Nubrela"));
    QCoreApplication::setApplicationName(QStringLiteral("Nubrela"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.2+17"));
}

int fail(const char *why) {
    std::fprintf(stderr, "nubrela: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
#ifdef NUBRELA_WINDOWS_HOST
    nubrela::host::attachConsoleIfAny();
#endif
    setApplicationIdentity();
    // The browser engine shares the graphics context with Qt Quick, so it must be set up before the
    // application object exists.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("nubrela"));
    // One drawing for the window at every size the desktop asks for.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Nubrela/assets/icons/nubrela.svg")));

    nubrela::host::SingleInstance instance;
    if (!instance.claim()) return 0;

    QQuickStyle::setStyle(QStringLiteral("Material"));
    nubrela::host::ColorSchemeWatcher colorScheme;

    nubrela::AppRoot root;
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&root)},
                                 {QStringLiteral("prefersDark"), colorScheme.prefersDark()}});
    engine.load(QUrl(QStringLiteral("qrc:/Nubrela/qml/Main.qml")));
    if (engine.rootObjects().isEmpty()) return fail("the application could not be loaded");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window) return fail("the main window could not be created");

    QObject::connect(&colorScheme, &nubrela::host::ColorSchemeWatcher::prefersDarkChanged, window,
                     [window](bool dark) { window->setProperty("prefersDark", dark); });

    // The toolkit's own texts, number formats and layout direction follow the operator's
    // language as the application's texts do, without a restart.
    const auto followLanguage = [&engine, &root, window] {
        const QLocale locale(root.languageCode());
        QLocale::setDefault(locale);
        window->setProperty("locale", locale);
        engine.setUiLanguage(root.languageCode());
        engine.retranslate();
    };
    followLanguage();
    QObject::connect(&root, &nubrela::AppRoot::languageChanged, window, followLanguage);

#ifdef NUBRELA_WINDOWS_HOST
    // Windows draws the title bar itself; the rest of the window follows the Material theme.
    auto titleBar = std::make_unique<nubrela::host::TitleBarTheme>(window);
    titleBar->apply();
    app.installNativeEventFilter(titleBar.get());
#endif

    nubrela::host::MainWindowPresenter presenter(window);
    QObject::connect(&instance, &nubrela::host::SingleInstance::raiseRequested, &presenter,
                     &nubrela::host::MainWindowPresenter::raise);
    presenter.present();
    return app.exec();
}
