#include "host/close_to_tray.h"
#include "host/color_scheme_watcher.h"
#include "host/main_window_presenter.h"
#include "host/single_instance.h"
#include "host/toolkit_message_filter.h"

#include "app/main.h"
#include "app/platform/path_service.h"
#include "app/platform/profile.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/xdg_autostart.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>
#include <variant>

#ifdef NUBRELA_WINDOWS_HOST
#include "host/win32/console_attach.h"
#include "host/win32/title_bar_theme.h"
#endif

Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

namespace {

// These name the per-user data folder of the preferences store and the browser profiles, so they
// must stay the same between releases; a named profile changes only the organisation's part.
void setApplicationIdentity(const nubrela::Profile &profile) {
    profile.applyToApplication();
    QCoreApplication::setApplicationVersion(QStringLiteral(NUBRELA_VERSION "+") +
                                            QString::number(NUBRELA_BUILD_NUMBER));
}

int fail(const char *why) {
    std::fprintf(stderr, "nubrela: %s\n", why);
    return 1;
}

// Read before the application object exists, as the profile names the folders everything opens.
std::variant<nubrela::Profile, QString> profileOfThisRun(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return nubrela::Profile::fromArguments(arguments,
                                           qEnvironmentVariable(nubrela::Profile::environmentVariable));
}

} // namespace

int main(int argc, char *argv[]) {
#ifdef NUBRELA_WINDOWS_HOST
    nubrela::host::attachConsoleIfAny();
#endif
    const auto chosen = profileOfThisRun(argc, argv);
    if (const auto *reason = std::get_if<QString>(&chosen)) return fail(qPrintable(*reason));
    const auto &profile = std::get<nubrela::Profile>(chosen);
    setApplicationIdentity(profile);
    nubrela::host::dropToolkitRegistrationWarnings();
    // The browser engine shares the graphics context with Qt Quick, so it must be set up before the
    // application object exists.
    QtWebEngineQuick::initialize();
    // The widget application object: the tray icon's menu is made of widgets.
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("nubrela"));
    // One drawing for the window at every size the desktop asks for.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Nubrela/assets/icons/nubrela.svg")));

    nubrela::host::SingleInstance instance;
    const QString dataFolder =
        QFileInfo(nubrela::SettingsPreferencesStore(profile).fileName()).absolutePath();
    if (!instance.claim(profile.name(), dataFolder)) return 0;
    // The browser profiles of an older release may be open to other users: tightened at start.
    nubrela::StandardPathService().applicationSupportFolder();

    QQuickStyle::setStyle(QStringLiteral("Material"));
    nubrela::host::ColorSchemeWatcher colorScheme;

    nubrela::AppRoot root({}, profile);
    // Started at login with "keep watching" on: into the tray, the window left for the operator
    // to open. Without a tray to show it, the window appears as always.
    const bool startHidden =
        app.arguments().contains(QLatin1String(nubrela::XdgAutostart::startHiddenOption)) &&
        root.closeKeepsRunning();
    if (startHidden) root.windowHidden();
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
    QObject::connect(&instance, &nubrela::host::SingleInstance::raiseRequested, &root,
                     &nubrela::AppRoot::openWindow);
    QObject::connect(&root, &nubrela::AppRoot::windowWanted, &presenter,
                     &nubrela::host::MainWindowPresenter::raise);
    QObject::connect(&root, &nubrela::AppRoot::quitWanted, &app, [] { QCoreApplication::exit(0); });
    nubrela::host::CloseToTray closeToTray(
        window, [&root] { return root.closeKeepsRunning(); }, [&root] { root.windowHidden(); });
    if (!startHidden) presenter.present();
    return app.exec();
}
