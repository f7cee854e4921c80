#pragma once

#include "app/screens/navigator.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace nubrela::testing {

// Records every navigation and keeps the stack of states like the real navigator: a state that
// leaves the stack is closed at once and destroyed later, so the screens' "still shown" checks
// behave as in the product.
class FakeNavigator final : public Navigator {
public:
    struct Call {
        QString action; // "push", "replace", "replaceAll", "pop"
        QString screen;
        QObject *state = nullptr;
    };

    ~FakeNavigator() override;

    void push(const QString &screen, QObject *state) override;
    void replace(const QString &screen, QObject *state) override;
    void replaceAll(const QString &screen, QObject *state) override;
    void pop(QObject *state) override;
    void prepareView(const QString &screen) override { m_preparedViews.append(screen); }
    void preparePage(const QString &screen, QObject *state) override;

    // Puts a state at the bottom of the stack without recording a call, as the first screen.
    void setRoot(const QString &screen, QObject *state);
    // Closes the top page, as the operator's back button would.
    void popTop();

    const QList<Call> &calls() const { return m_calls; }
    // The views made ready ahead, in order; not among the calls, which are what was shown.
    const QStringList &preparedViews() const { return m_preparedViews; }
    // Every page made ahead, in order, whether shown later or thrown away; and the one still waiting.
    const QList<Call> &preparedPages() const { return m_preparedPages; }
    QObject *waitingPage() const { return m_waiting.state; }
    QString topScreen() const { return m_stack.empty() ? QString() : m_stack.back().screen; }
    QObject *topState() const { return m_stack.empty() ? nullptr : m_stack.back().state; }
    qsizetype depth() const { return qsizetype(m_stack.size()); }
    template <typename State> State *top() const { return qobject_cast<State *>(topState()); }

private:
    struct Page {
        QString screen;
        QObject *state;
    };
    void destroy(Page page);
    // As the real navigator: the page made ahead goes unless it is the one being shown.
    void settlePrepared(QObject *shown);

    QList<Call> m_calls;
    QStringList m_preparedViews;
    QList<Call> m_preparedPages;
    Page m_waiting{QString(), nullptr};
    std::vector<Page> m_stack;
};

} // namespace nubrela::testing
