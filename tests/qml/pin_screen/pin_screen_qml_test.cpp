#include "app/providers/pin_provider.h"
#include "app/qml/qml_texts.h"
#include "app/screens/pin_screen_state.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"

#include <QCoro/QCoroTask>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

using namespace nubrela;
using namespace nubrela::testing;

namespace {
Durations viewDurations() {
    Durations d;
    d.shakeDuration = std::chrono::milliseconds(400); // long enough to watch it restart
    return d;
}
} // namespace

// The PIN screen as the navigator would show it: a real state (PIN "135790") and the translations.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        engine->addImportPath(QStringLiteral("qrc:/"));
        m_platform.secureStore.seed(QStringLiteral("nubrela_pin"), QStringLiteral("135790"));
        m_services = std::make_unique<Services>(m_platform.services(), viewDurations());
        QCoro::waitFor(m_services->pins().loadPin());
        m_screens = std::make_unique<ScreenFactory>(*m_services, m_navigator, m_dialogs);
        m_texts = std::make_unique<QmlTexts>(m_services->translations());
        m_state = std::make_unique<PinScreenState>(m_screens->context());
        engine->rootContext()->setContextProperty(QStringLiteral("pinState"), m_state.get());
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
    std::unique_ptr<PinScreenState> m_state;
};

QUICK_TEST_MAIN_WITH_SETUP(pin_screen, Setup)

#include "pin_screen_qml_test.moc"
