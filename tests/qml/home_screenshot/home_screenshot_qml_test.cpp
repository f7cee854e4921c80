#include "app/features/common/qml_texts.h"
#include "app/features/home/home_screen_state.h"
#include "app/models/configuration.h"
#include "app/monitoring/alert_mutes.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"

#include "unit_simulator.h"

#include "tests/support/event_loop_waits.h"
#include "tests/support/quick_test_engine.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

using namespace nubrela;
using namespace nubrela::testing;
using namespace std::chrono_literals;

namespace {

Durations viewDurations() {
    Durations d;
    d.pollInterval = 60'000ms; // one cycle, then the picture holds still
    d.probeRetryDelay = 20ms;
    d.statusRequestLimit = 500ms;
    d.validationRequestLimit = 2'000ms;
    return d;
}

} // namespace

// Five simulated units, one per status, with status monitoring on; the answering one also has
// 100 unread alerts and is muted, the unreachable one answered the first cycle and not the second.
// Both cycles have run before the view is shown.
class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) {
        prepareQuickTestEngine(engine);
        m_platform.preferences.seed(store_keys::homeMonitoringEnabled, true);
        m_platform.preferences.seed(store_keys::languageCode, QStringLiteral("it"));
        m_services = std::make_unique<Services>(m_platform.services(), viewDurations());
        QCoro::waitFor(m_services->configurations().loadConfigurations());

        struct System {
            const char *name;
            bool alerts;
            std::function<void(sim::UnitSimulator &)> setUp;
        };
        const std::vector<System> systems{
            {"Magazzino Nord", false,
             [](sim::UnitSimulator &u) { u.setFault(sim::RequestKind::status, {.body = "<html>"}); }},
            {"Sede Centrale", true,
             [](sim::UnitSimulator &u) {
                 for (int i = 1; i <= 100; ++i)
                     u.addAlert(
                         {{"id", i}, {"device", "Sensore " + std::to_string(i)}, {"state", "ALLARME"}});
             }},
            {"Filiale Est", false, [](sim::UnitSimulator &u) { u.setEnabled(false); }},
            {"Deposito Sud", false, [](sim::UnitSimulator &) {}}, // answers once, then is gone
            {"Negozio Ovest", false, [](sim::UnitSimulator &u) { u.setCredentials("altro", "segreto"); }},
        };
        for (const System &system : systems) {
            auto unit = std::make_unique<sim::UnitSimulator>();
            Configuration::Fields fields;
            fields.name = QString::fromUtf8(system.name);
            fields.url = QStringLiteral("127.0.0.1");
            fields.port = unit->start(0);
            fields.username = QStringLiteral("admin");
            fields.password = QStringLiteral("admin");
            fields.enableAlertNotifications = system.alerts;
            system.setUp(*unit);
            m_units.push_back(std::move(unit));
            m_services->configurations().addConfiguration(Configuration(fields));
        }

        m_screens = std::make_unique<ScreenFactory>(*m_services, m_navigator, m_dialogs);
        m_texts = std::make_unique<QmlTexts>(m_services->translations());
        m_state = new HomeScreenState(m_screens->context(), std::nullopt);
        m_navigator.setRoot(QStringLiteral("HomeScreen"), m_state);
        // The screen started its first cycle as it opened; the view is shown once it has ended.
        m_state->monitor().stopPolling();
        waitUntil([this] { return !m_state->monitor().isPolling(); }, 5s);
        // Deposito Sud stops answering: its card turns red and says since when. Sede Centrale,
        // with its 100 unread alerts, is muted for an hour.
        m_units[3]->stop();
        QCoro::waitFor(m_state->monitor().pollAllOnce());
        const ConfigurationList &configs = m_services->configurations().configurations();
        QCoro::waitFor(m_services->alertMutes().muteFor(configs.at(1).id(), AlertMutes::shortMute));
        engine->rootContext()->setContextProperty(QStringLiteral("homeState"), m_state);
        engine->rootContext()->setContextProperty(QStringLiteral("appTexts"), m_texts.get());
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"),
                                                  qEnvironmentVariable("NUBRELA_SCREENSHOT_DIR"));
    }

    void cleanupTestCase() {
        for (auto &unit : m_units) unit->stop();
    }

private:
    TestPlatform m_platform;
    std::unique_ptr<Services> m_services;
    std::vector<std::unique_ptr<sim::UnitSimulator>> m_units;
    FakeDialogPresenter m_dialogs;
    FakeNavigator m_navigator;
    std::unique_ptr<ScreenFactory> m_screens;
    std::unique_ptr<QmlTexts> m_texts;
    HomeScreenState *m_state = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(home_screenshot, Setup)

#include "home_screenshot_qml_test.moc"
