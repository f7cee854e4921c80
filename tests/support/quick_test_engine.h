#pragma once

#include <QQmlEngine>
#include <QQuickStyle>
#include <QString>

namespace nubrela::testing {

// What every view test's engine needs before its first QML file: the product's style and the
// application's QML module, which lives in the resources.
inline void prepareQuickTestEngine(QQmlEngine *engine) {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    engine->addImportPath(QStringLiteral("qrc:/"));
}

} // namespace nubrela::testing
