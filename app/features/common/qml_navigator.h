#pragma once

#include "app/screens/navigator.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <vector>

namespace nubrela {

// The navigation stack of the main window: the C++ screens ask, NavigationStack.qml's StackView
// does. A state lives as long as the page that shows it (adopt), so closing a page ends its
// screen; the state counts as no longer shown from the moment its page leaves the stack, before
// the page's exit transition has run (StillShown).
class QmlNavigator : public QObject, public Navigator {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application root")
public:
    explicit QmlNavigator(QObject *parent = nullptr);

    void push(const QString &screen, QObject *state) override;
    void replace(const QString &screen, QObject *state) override;
    void replaceAll(const QString &screen, QObject *state) override;
    void pop(QObject *state) override;
    void prepareView(const QString &screen) override;
    void preparePage(const QString &screen, QObject *state) override;

    // Called by the view for every page it made: the state goes when the page goes.
    Q_INVOKABLE void adopt(QObject *page, QObject *state);
    // The view of a screen.
    Q_INVOKABLE QUrl viewUrl(const QString &screen) const;

Q_SIGNALS:
    void pushRequested(const QString &screen, QObject *state);
    void replaceRequested(const QString &screen, QObject *state);
    void replaceAllRequested(const QString &screen, QObject *state);
    void popRequested(QObject *state);
    void prepareViewRequested(const QString &screen);
    void preparePageRequested(const QString &screen, QObject *state);
    void discardPreparedPageRequested();

private:
    void hold(QObject *state);
    void close(QObject *state);
    // Before every navigation: the page made ahead goes unless it is the one being shown.
    void settlePrepared(QObject *shown);

    QPointer<QObject> m_prepared;

    // The states of the pages on the stack, bottom first, as the view's stack holds them.
    std::vector<QPointer<QObject>> m_shown;
};

} // namespace nubrela
