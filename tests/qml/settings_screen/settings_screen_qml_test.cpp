/*
 * Makes settings screens on demand for the Qt Quick tests, each over its own platform, services
 * and dialogs. A case calls bench.make with an option map; the bench fills the fake stores, loads
 * the configurations and returns a new settings state, and the query methods then look at the
 * world made last. The view fixture's services are separate from those worlds, so switchTextsTo
 * changes the language there and not in the made screen's own services.
 */
#include "app/features/settings/settings_screen_state.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/language_provider.h"
#include "app/providers/pin_provider.h"
#include "tests/support/qml_view_fixture.h"

#include <QCoro/QCoroTask>
#include <QQmlContext>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

using namespace nubrela;
using namespace nubrela::testing;

// One settings screen on its own fake platform, made as a test case asks: how many systems exist,
// whether the reader is there, whether the stored options have been read yet, what auto-direct
// holds. The dialogs answer "cancel" unless told otherwise.
class SettingsBench : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QObject *make(const QVariantMap &options) {
        auto world = std::make_unique<World>();
        QList<Configuration> systems;
        for (int i = 0; i < options.value(QStringLiteral("systems")).toInt(); ++i)
            systems.append(Configuration({.name = QStringLiteral("System %1").arg(i),
                                          .url = QStringLiteral("10.0.0.%1").arg(i + 1),
                                          .port = 80,
                                          .username = QStringLiteral("u"),
                                          .password = QStringLiteral("p")}));
        world->platform.secureStore.seed(store_keys::configurations, encodeConfigurations(systems));
        world->platform.biometric.supported = options.value(QStringLiteral("biometric"), true).toBool();
        // Keeps the question of reader support open, so the screen's load stays pending until
        // finishLoading clears the flag.
        world->platform.biometric.holdSupport = options.value(QStringLiteral("holdLoad")).toBool();
        // Without systems there is no first id to store, and constFirst needs a non-empty list, so
        // the option is then ignored.
        if (options.value(QStringLiteral("autoDirect")).toBool() && !systems.isEmpty()) {
            world->platform.preferences.seed(store_keys::autoDirectAccessEnabled, true);
            world->platform.preferences.seed(store_keys::autoDirectAccessConfigId, systems.constFirst().id());
        }
        world->services = std::make_unique<Services>(world->platform.services(), Durations{});
        QCoro::waitFor(world->services->configurations().loadConfigurations());
        world->screens = std::make_unique<ScreenFactory>(*world->services, world->navigator, world->dialogs);
        // Loading is not awaited: with holdLoad set, a wait here would block before the test could
        // call finishLoading.
        auto *state = new SettingsScreenState(world->screens->context(), this);
        // Taken before the move empties the local pointer. The World itself stays on the heap, so
        // this address holds even when the vector reallocates.
        m_current = world.get();
        m_worlds.push_back(std::move(world));
        return state;
    }

    // The language the views' texts are in, as the language row sets it.
    void useTextsOf(Services &services) { m_textsServices = &services; }
    // Needs useTextsOf to have been called; Setup does that before it publishes the bench.
    Q_INVOKABLE void switchTextsTo(const QString &code) {
        QCoro::waitFor(m_textsServices->language().setLocale(code));
    }

    // The screen made last.
    Q_INVOKABLE void finishLoading() { m_current->platform.biometric.holdSupport = false; }
    Q_INVOKABLE QStringList notices() const { return m_current->dialogs.notices(); }
    Q_INVOKABLE QStringList dialogsShown() const { return m_current->dialogs.shownKinds(); }
    Q_INVOKABLE void answerPinWith(const QString &pin) { m_current->dialogs.setPinAnswer = pin; }
    Q_INVOKABLE bool hasPin() const { return m_current->services->pins().hasPin(); }
    // Reads booleans only. A key with no stored value gives undefined in QML, which a test can
    // tell from a stored false.
    Q_INVOKABLE QVariant stored(const QString &key) const {
        const auto value = m_current->platform.preferences.readBool(key);
        return value ? QVariant(*value) : QVariant();
    }

private:
    struct World {
        TestPlatform platform;
        std::unique_ptr<Services> services;
        FakeNavigator navigator;
        FakeDialogPresenter dialogs;
        std::unique_ptr<ScreenFactory> screens;
    };
    // Earlier worlds are kept when a new one is made, since the states returned before still work
    // on them.
    std::vector<std::unique_ptr<World>> m_worlds;
    World *m_current = nullptr;
    Services *m_textsServices = nullptr;
};

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) {
        m_view.prepare(engine);
        m_bench.useTextsOf(*m_view.services);
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), &m_bench);
    }
    void cleanupTestCase() { qDeleteAll(m_bench.children()); }

private:
    QmlViewFixture m_view;
    SettingsBench m_bench;
};

QUICK_TEST_MAIN_WITH_SETUP(settings_screen, Setup)

#include "settings_screen_qml_test.moc"
