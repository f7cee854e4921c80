#include "app/features/common/qml_navigator.h"

#include "app/screens/still_shown.h"

#include <QHash>
#include <QUrl>

namespace nubrela {

QmlNavigator::QmlNavigator(QObject *parent)
    : QObject(parent) {}

void QmlNavigator::hold(QObject *state) {
    // Until its page adopts it, the navigator keeps the state; the engine must never collect it.
    state->setParent(this);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
}

void QmlNavigator::close(QObject *state) {
    if (state) StillShown::markClosed(state);
}

void QmlNavigator::push(const QString &screen, QObject *state) {
    settlePrepared(state);
    hold(state);
    m_shown.emplace_back(state);
    Q_EMIT pushRequested(screen, state);
}

void QmlNavigator::replace(const QString &screen, QObject *state) {
    settlePrepared(state);
    hold(state);
    if (m_shown.empty()) {
        m_shown.emplace_back(state);
    } else {
        close(m_shown.back());
        m_shown.back() = state;
    }
    Q_EMIT replaceRequested(screen, state);
}

void QmlNavigator::replaceAll(const QString &screen, QObject *state) {
    settlePrepared(state);
    hold(state);
    for (const QPointer<QObject> &old : m_shown) close(old);
    m_shown.clear();
    m_shown.emplace_back(state);
    Q_EMIT replaceAllRequested(screen, state);
}

void QmlNavigator::pop(QObject *state) {
    settlePrepared(nullptr);
    // Only the top page closes. How far back the view may go is the view's to decide: it may hold
    // a start page of its own below the first page it was given.
    if (m_shown.empty() || m_shown.back() != state) return;
    close(state);
    m_shown.pop_back();
    Q_EMIT popRequested(state);
}

void QmlNavigator::prepareView(const QString &screen) {
    Q_EMIT prepareViewRequested(screen);
}

void QmlNavigator::preparePage(const QString &screen, QObject *state) {
    settlePrepared(nullptr);
    hold(state);
    m_prepared = state;
    Q_EMIT preparePageRequested(screen, state);
}

void QmlNavigator::settlePrepared(QObject *shown) {
    if (!m_prepared) return;
    QObject *prepared = m_prepared;
    m_prepared = nullptr;
    if (prepared == shown) return;
    close(prepared);
    Q_EMIT discardPreparedPageRequested();
    // Its page, when one was made, takes it along; without one nothing else would.
    prepared->deleteLater();
}

void QmlNavigator::adopt(QObject *page, QObject *state) {
    if (!page || !state) return;
    connect(page, &QObject::destroyed, state, &QObject::deleteLater, Qt::UniqueConnection);
}

QUrl QmlNavigator::viewUrl(const QString &screen) const {
    // The feature module that holds each screen's view; module Nubrela.X is served from qrc:/Nubrela/X/.
    static const QHash<QString, QString> moduleOf = {
        {QStringLiteral("SplashScreen"), QStringLiteral("Lock")},
        {QStringLiteral("PinScreen"), QStringLiteral("Lock")},
        {QStringLiteral("HomeScreen"), QStringLiteral("Home")},
        {QStringLiteral("ConfigFormScreen"), QStringLiteral("Form")},
        {QStringLiteral("SettingsScreen"), QStringLiteral("Settings")},
        {QStringLiteral("AlertHistoryScreen"), QStringLiteral("History")},
        {QStringLiteral("WebConsoleScreen"), QStringLiteral("Console")},
    };
    return QUrl(QStringLiteral("qrc:/Nubrela/%1/%2.qml").arg(moduleOf.value(screen), screen));
}

} // namespace nubrela
