#include "host/another_login_notice.h"
#include "host/close_to_tray.h"
#include "host/color_scheme_watcher.h"
#include "host/command_line.h"
#include "host/main_window_presenter.h"
#include "host/single_instance.h"
#include "host/software_rasterizer.h"
#include "host/toolkit_message_filter.h"

#include "app/main.h"
#include "app/models/version_text.h"
#include "app/platform/path_service.h"
#include "app/platform/profile.h"
#include "app/platform/settings_preferences_store.h"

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
    QCoreApplication::setApplicationVersion(nubrela::builtVersionText());
}

int fail(const char *why) {
    std::fprintf(stderr, "nubrela: %s\n", why);
    return 1;
}

// Read before the application object exists: the profile names the folders everything opens, and
// help and version must work where there is no display.
std::variant<nubrela::host::RunRequest, nubrela::host::ImmediateExit> commandLineOfThisRun(int argc,
                                                                                           char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return nubrela::host::readCommandLine(
        arguments, qEnvironmentVariable(nubrela::Profile::environmentVariable), nubrela::builtVersionText());
}

} // namespace

int main(int argc, char *argv[]) {
#ifdef NUBRELA_WINDOWS_HOST
    nubrela::host::attachConsoleIfAny();
#endif
    const auto commandLine = commandLineOfThisRun(argc, argv);
    if (const auto *answer = std::get_if<nubrela::host::ImmediateExit>(&commandLine)) {
        std::fputs(qPrintable(answer->text), answer->toStandardError ? stderr : stdout);
        return answer->code;
    }
    const nubrela::host::RunRequest &request = std::get<nubrela::host::RunRequest>(commandLine);
    const nubrela::Profile &profile = request.profile;
    setApplicationIdentity(profile);
    nubrela::host::dropToolkitRegistrationWarnings();
    nubrela::host::quietBrowserEngineUnlessAsked();
    nubrela::host::limitSoftwareRasterizerThreads();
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
    switch (instance.claim(profile.name(), dataFolder)) {
    case nubrela::host::SingleInstance::Claim::first: break;
    case nubrela::host::SingleInstance::Claim::raisedRunningOne: return 0;
    case nubrela::host::SingleInstance::Claim::runningElsewhere:
        // The profile goes unwatched from this session: not a success.
        nubrela::host::showAnotherLoginNotice(profile, instance.otherCopy());
        return 1;
    }
    // The browser profiles of an older release may be open to other users: tightened at start.
    nubrela::StandardPathService().applicationSupportFolder();

    QQuickStyle::setStyle(QStringLiteral("Material"));
    nubrela::host::ColorSchemeWatcher colorScheme;

    nubrela::AppRoot root({}, profile);
    // Started at login with "keep watching" on: into the tray, the window left for the operator
    // to open. Without a tray to show it, the window appears as always.
    const bool startHidden = request.startHidden && root.closeKeepsRunning();
    if (startHidden) root.windowHidden();
    QQmlApplicationEngine engine;
    // Qt 6.4 finds a module's views through its qmldir on the import path, and each feature's module
    // is in the resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&root)},
                                 {QStringLiteral("prefersDark"), colorScheme.prefersDark()}});
    engine.load(QUrl(QStringLiteral("qrc:/Nubrela/Main.qml")));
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
        window, [&root] { return root.closeKeepsRunning(); },
        [&presenter, &root] {
            presenter.hideToTray();
            root.windowHidden();
        });
    if (!startHidden) presenter.present();
    return app.exec();
}
