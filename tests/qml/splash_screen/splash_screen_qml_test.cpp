#include "app/qml/qml_texts.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/splash_screen_state.h"
#include "app/screens/testing/test_platform.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

using namespace nubrela;
using namespace nubrela::testing;

// The splash as it first appears: the start-up flow waits longer than the test lives, so the
// picture shows the screen before any decision.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        engine->addImportPath(QStringLiteral("qrc:/"));
        Durations durations;
        durations.splashDelay = std::chrono::minutes(10);
        m_services = std::make_unique<Services>(m_platform.services(), durations);
        m_screens = std::make_unique<ScreenFactory>(*m_services, m_navigator, m_dialogs);
        m_texts = std::make_unique<QmlTexts>(m_services->translations());
        m_state = std::make_unique<SplashScreenState>(m_screens->context());
        engine->rootContext()->setContextProperty(QStringLiteral("splashState"), m_state.get());
        engine->rootContext()->setContextProperty(QStringLiteral("appTexts"), m_texts.get());
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"),
                                                  qEnvironmentVariable("NUBRELA_SCREENSHOT_DIR"));
    }

private:
    TestPlatform m_platform;
    FakeNavigator m_navigator;
    FakeDialogPresenter m_dialogs;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<ScreenFactory> m_screens;
    std::unique_ptr<QmlTexts> m_texts;
    std::unique_ptr<SplashScreenState> m_state;
};

QUICK_TEST_MAIN_WITH_SETUP(splash_screen, Setup)

#include "splash_screen_qml_test.moc"
