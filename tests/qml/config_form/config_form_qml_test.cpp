#include "app/qml/qml_texts.h"
#include "app/screens/config_form_screen_state.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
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

// Makes a form state for each test: new, or editing a system behind web-server authentication.
class FormStates : public QObject {
    Q_OBJECT
public:
    explicit FormStates(ScreenContext &context) : m_context(context) {}

    Q_INVOKABLE QObject *make(bool editing) {
        std::optional<Configuration> edited;
        if (editing)
            edited = Configuration({.name = QStringLiteral("Warehouse"),
                                    .url = QStringLiteral("192.168.1.20"),
                                    .port = 8080,
                                    .username = QStringLiteral("admin"),
                                    .password = QStringLiteral("secret"),
                                    .enableWebServerAuth = true,
                                    .webServerUsername = QStringLiteral("web"),
                                    .webServerPassword = QStringLiteral("guard")});
        return new ConfigFormScreenState(m_context, edited, this);
    }

private:
    ScreenContext &m_context;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        engine->addImportPath(QStringLiteral("qrc:/"));
        m_services = std::make_unique<Services>(m_platform.services());
        m_screens = std::make_unique<ScreenFactory>(*m_services, m_navigator, m_dialogs);
        m_texts = std::make_unique<QmlTexts>(m_services->translations());
        m_states = std::make_unique<FormStates>(m_screens->context());
        engine->rootContext()->setContextProperty(QStringLiteral("formStates"), m_states.get());
        engine->rootContext()->setContextProperty(QStringLiteral("appTexts"), m_texts.get());
        // Set by scripts/screenshots: where the screenshot tests save the form's pictures.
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
    std::unique_ptr<FormStates> m_states;
};

QUICK_TEST_MAIN_WITH_SETUP(config_form, Setup)

#include "config_form_qml_test.moc"
