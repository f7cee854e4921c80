/*
 * Starts a Qt Quick Test run named config_card and passes its QML engine to the shared preparation
 * helper before the QML test files load.
 */
#include "tests/support/quick_test_engine.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

using nubrela::testing::prepareQuickTestEngine;

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) { prepareQuickTestEngine(engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(config_card, Setup)

#include "config_card_qml_test.moc"
