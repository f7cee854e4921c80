/*
 * Lets QML tests drive a real home screen state over a fake platform, navigator and dialog
 * presenter. Setup builds the services, loads the configurations, registers two more screens and
 * makes the home state the navigator's root, then publishes it with the texts and a probe as
 * context properties. QML acts on homeState and reads the effects through the probe, which looks
 * into the same fakes the state works with. The order in Setup matters, as the later objects are
 * built on the earlier ones.
 */
#include "app/features/common/qml_texts.h"
#include "app/features/home/home_screen_state.h"
#include "app/models/configuration.h"
#include "app/monitoring/alert_tracking.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"

#include "tests/support/quick_test_engine.h"

#include <QCoro/QCoroTask>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

using namespace nubrela;
using namespace nubrela::testing;

// What the view made the state do, for the QML test to read.
class Probe : public QObject {
    Q_OBJECT
public:
    Probe(TestPlatform &platform, FakeNavigator &navigator, FakeDialogPresenter &dialogs, Services &services)
        : m_platform(platform)
        , m_navigator(navigator)
        , m_dialogs(dialogs)
        , m_services(services) {}

    Q_INVOKABLE QStringList dialogKinds() const { return m_dialogs.shownKinds(); }
    Q_INVOKABLE QString topScreen() const { return m_navigator.topScreen(); }
    Q_INVOKABLE void closeTop() { m_navigator.popTop(); }
    Q_INVOKABLE int openDialogRequests() const { return int(m_platform.fileDialogs.openRequests.size()); }
    Q_INVOKABLE int saveDialogRequests() const { return int(m_platform.fileDialogs.saveRequests.size()); }
    Q_INVOKABLE void addSystem(const QString &name) {
        Configuration::Fields fields;
        fields.name = name;
        fields.url = QStringLiteral("127.0.0.1");
        fields.port = 1;
        m_services.configurations().addConfiguration(Configuration(fields));
    }

    // The preferences store refuses (or takes again) the alert data, and one system's unread list
    // is changed so that a commit is tried.
    Q_INVOKABLE void setAlertStoreFull(bool full) {
        // The failure is set before the append, so that the commit it triggers meets a full disk.
        // On the way back it is cleared before the retry, or the kept commits would be refused
        // again.
        m_platform.preferences.setCommitFailure(full ? StoreFailure::diskFull : StoreFailure::none);
        AlertTracking &tracking = m_services.alertTracking();
        if (full) {
            Configuration::Fields fields;
            // This system is not added to the configurations here; the fixed id makes repeated
            // calls address the same unread list.
            fields.id = QStringLiteral("notice-system");
            fields.name = QStringLiteral("Notice");
            fields.url = QStringLiteral("127.0.0.1");
            fields.port = 1;
            const AlertList alerts{Json{{"id", 1}}};
            // Runs the event loop until the append has ended, so QML can check the outcome as soon
            // as the call returns.
            QCoro::waitFor(tracking.appendUnreadAlerts(Configuration(fields), alerts));
        } else {
            QCoro::waitFor(tracking.retryKeptCommits());
        }
    }

private:
    TestPlatform &m_platform;
    FakeNavigator &m_navigator;
    FakeDialogPresenter &m_dialogs;
    Services &m_services;
};

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) {
        prepareQuickTestEngine(engine);
        m_services = std::make_unique<Services>(m_platform.services());
        QCoro::waitFor(m_services->configurations().loadConfigurations());
        m_screens = std::make_unique<ScreenFactory>(*m_services, m_navigator, m_dialogs);
        // Opening either of these screens yields a plain QObject, so a test can see that
        // navigation happened without building the real form or settings state.
        for (const char *name : {"ConfigFormScreen", "SettingsScreen"})
            m_screens->add(QString::fromLatin1(name),
                           [](ScreenContext &, ScreenArgs) { return new QObject; });
        m_texts = std::make_unique<QmlTexts>(m_services->translations());
        m_state = new HomeScreenState(m_screens->context(), std::nullopt);
        m_navigator.setRoot(QStringLiteral("HomeScreen"), m_state);
        m_probe = std::make_unique<Probe>(m_platform, m_navigator, m_dialogs, *m_services);
        engine->rootContext()->setContextProperty(QStringLiteral("homeState"), m_state);
        engine->rootContext()->setContextProperty(QStringLiteral("appTexts"), m_texts.get());
        engine->rootContext()->setContextProperty(QStringLiteral("probe"), m_probe.get());
    }

private:
    // Declared first so that it is destroyed last, after the services made from it.
    TestPlatform m_platform;
    std::unique_ptr<Services> m_services;
    FakeDialogPresenter m_dialogs;
    FakeNavigator m_navigator;
    std::unique_ptr<ScreenFactory> m_screens;
    std::unique_ptr<QmlTexts> m_texts;
    HomeScreenState *m_state = nullptr;
    std::unique_ptr<Probe> m_probe;
};

QUICK_TEST_MAIN_WITH_SETUP(home_screen, Setup)

#include "home_screen_qml_test.moc"
