#include "app/platform/store_keys.h"
#include "app/screens/splash_screen_state.h"
#include "tests/support/qml_view_fixture.h"

#include <QQmlContext>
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
        Durations durations;
        durations.splashDelay = std::chrono::minutes(10);
        m_view.prepare(engine, durations);
        m_state = std::make_unique<SplashScreenState>(m_view.context());
        engine->rootContext()->setContextProperty(QStringLiteral("splashState"), m_state.get());

        // A second splash whose fingerprint login waits for the reader at once.
        m_fingerprint.platform.preferences.seed(store_keys::biometricLoginEnabled, true);
        m_fingerprint.platform.biometric.holdOpen = true;
        m_fingerprint.platform.biometric.prompts = {BiometricPrompt::placeFinger};
        Durations quick;
        quick.splashDelay = std::chrono::milliseconds(1);
        m_fingerprint.prepare(engine, quick);
        m_fingerprintState = std::make_unique<SplashScreenState>(m_fingerprint.context());
        engine->rootContext()->setContextProperty(QStringLiteral("fingerprintState"),
                                                  m_fingerprintState.get());
    }

private:
    QmlViewFixture m_view;
    std::unique_ptr<SplashScreenState> m_state;
    QmlViewFixture m_fingerprint;
    std::unique_ptr<SplashScreenState> m_fingerprintState;
};

QUICK_TEST_MAIN_WITH_SETUP(splash_screen, Setup)

#include "splash_screen_qml_test.moc"
