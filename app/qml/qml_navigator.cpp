/*
 * Turns navigation calls into signals and settles who owns a screen's state on the way. A state
 * given to push, replace or replaceAll belongs to the navigator first and must not be null;
 * adopt() then ties its end to that of its page.
 */
#include "app/qml/qml_navigator.h"

#include <QUrl>

namespace nubrela {

QmlNavigator::QmlNavigator(QObject *parent)
    : QObject(parent) {}

void QmlNavigator::hold(QObject *state) {
    // Until its page adopts it, the navigator keeps the state; the engine must never collect it.
    state->setParent(this);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
}

void QmlNavigator::push(const QString &screen, QObject *state) {
    hold(state);
    Q_EMIT pushRequested(screen, state);
}

void QmlNavigator::replace(const QString &screen, QObject *state) {
    hold(state);
    Q_EMIT replaceRequested(screen, state);
}

void QmlNavigator::replaceAll(const QString &screen, QObject *state) {
    hold(state);
    Q_EMIT replaceAllRequested(screen, state);
}

void QmlNavigator::pop(QObject *state) {
    Q_EMIT popRequested(state);
}

void QmlNavigator::adopt(QObject *page, QObject *state) {
    if (!page || !state) return;
    // The page's end only schedules the state's deletion, so the state is still there while the
    // page is being destroyed.
    connect(page, &QObject::destroyed, state, &QObject::deleteLater);
}

QUrl QmlNavigator::viewUrl(const QString &screen) const {
    return QUrl(QStringLiteral("qrc:/Nubrela/qml/%1.qml").arg(screen));
}

} // namespace nubrela
