/*
 * Runs the config_form Qt Quick tests against real form states built in C++. When the engine
 * becomes available, Setup prepares the view fixture, builds the state factory on the fixture's
 * screen context and publishes it to QML as formStates. The QML cases then call make with true or
 * false to get the form they need.
 */
#include "app/features/form/config_form_screen_state.h"
#include "tests/support/qml_view_fixture.h"

#include <QQmlContext>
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
    explicit FormStates(ScreenContext &context)
        : m_context(context) {}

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
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) {
        m_view.prepare(engine);
        m_states = std::make_unique<FormStates>(m_view.context());
        engine->rootContext()->setContextProperty(QStringLiteral("formStates"), m_states.get());
    }

private:
    QmlViewFixture m_view;
    // Declared after m_view because it keeps a reference to that fixture's context: members are
    // destroyed in reverse order, so the factory goes first.
    std::unique_ptr<FormStates> m_states;
};

QUICK_TEST_MAIN_WITH_SETUP(config_form, Setup)

#include "config_form_qml_test.moc"
