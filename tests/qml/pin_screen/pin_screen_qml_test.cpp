/*
 * Puts a PIN screen state with a known PIN in front of the Qt Quick tests. Setup fills the fake
 * secure store, prepares the fixture with a 400 ms shake, reads the PIN into the provider and only
 * then builds the state that QML sees as pinState.
 */
#include "app/features/lock/pin_screen_state.h"
#include "app/providers/pin_provider.h"
#include "tests/support/qml_view_fixture.h"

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
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) {
        m_view.platform.secureStore.seed(QStringLiteral("nubrela_pin"), QStringLiteral("135790"));
        m_view.prepare(engine, viewDurations());
        // Runs the event loop until the load has finished, so the state starts with the PIN
        // already known.
        QCoro::waitFor(m_view.services->pins().loadPin());
        m_state = std::make_unique<PinScreenState>(m_view.context());
        engine->rootContext()->setContextProperty(QStringLiteral("pinState"), m_state.get());
    }

private:
    QmlViewFixture m_view;
    std::unique_ptr<PinScreenState> m_state;
};

QUICK_TEST_MAIN_WITH_SETUP(pin_screen, Setup)

#include "pin_screen_qml_test.moc"
