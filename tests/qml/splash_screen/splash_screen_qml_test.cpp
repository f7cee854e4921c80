#include "app/features/lock/splash_screen_state.h"
#include "app/platform/store_keys.h"
#include "tests/support/qml_view_fixture.h"

#include <QQmlContext>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

using namespace nubrela;
using namespace nubrela::testing;

// The splash as it first appears: the start-up flow waits longer than the test lives, so the
// picture shows the screen before any decision. A second splash meets a stored list it cannot
// read and stops there.
class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) {
        m_unreadable.platform.secureStore.seed(QStringLiteral("configurations"),
                                               QStringLiteral("{not a list"));
        Durations quick;
        quick.splashDelay = std::chrono::milliseconds(0);
        m_unreadable.prepare(engine, quick);
        m_unreadableState = std::make_unique<SplashScreenState>(m_unreadable.context());

        Durations durations;
        durations.splashDelay = std::chrono::minutes(10);
        m_view.prepare(engine, durations);
        m_state = std::make_unique<SplashScreenState>(m_view.context());
        engine->rootContext()->setContextProperty(QStringLiteral("splashState"), m_state.get());
        engine->rootContext()->setContextProperty(QStringLiteral("unreadableSplashState"),
                                                  m_unreadableState.get());

        // A second splash whose fingerprint login waits for the reader at once.
        m_fingerprint.platform.preferences.seed(store_keys::biometricLoginEnabled, true);
        m_fingerprint.platform.biometric.holdOpen = true;
        m_fingerprint.platform.biometric.prompts = {BiometricPrompt::placeFinger};
        Durations soon;
        soon.splashDelay = std::chrono::milliseconds(1);
        m_fingerprint.prepare(engine, soon);
        m_fingerprintState = std::make_unique<SplashScreenState>(m_fingerprint.context());
        engine->rootContext()->setContextProperty(QStringLiteral("fingerprintState"),
                                                  m_fingerprintState.get());
    }

private:
    QmlViewFixture m_unreadable;
    std::unique_ptr<SplashScreenState> m_unreadableState;
    QmlViewFixture m_view;
    std::unique_ptr<SplashScreenState> m_state;
    QmlViewFixture m_fingerprint;
    std::unique_ptr<SplashScreenState> m_fingerprintState;
};

QUICK_TEST_MAIN_WITH_SETUP(splash_screen, Setup)

#include "splash_screen_qml_test.moc"
