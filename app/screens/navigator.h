#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <coroutine>

namespace nubrela {

// The navigation stack as the screens' state classes see it. A screen is named by its view
// ("HomeScreen", "ConfigFormScreen", ...) and carried by its state object; the navigator owns the
// state from the call on, marks it closed the moment its page leaves the stack (StillShown tells)
// and destroys it once the page has gone.
class Navigator {
public:
    virtual ~Navigator() = default;

    virtual void push(const QString &screen, QObject *state) = 0;
    virtual void replace(const QString &screen, QObject *state) = 0;
    // Replaces the whole history: no way back to any earlier page.
    virtual void replaceAll(const QString &screen, QObject *state) = 0;
    // Closes the page of this state, only while it is the top page.
    virtual void pop(QObject *state) = 0;
    // The screen will probably be opened soon: its view is made ready ahead (read and compiled),
    // so that opening it waits for nothing but its page. Nothing is shown.
    virtual void prepareView(const QString &screen) = 0;
    // The next page, made now and kept out of sight, so that the push or replace that later shows
    // this very state waits for nothing. The navigator owns the state from the call on; any other
    // navigation throws the prepared page away (closed, then destroyed), so a page made ahead is
    // never shown in place of what the flow decided after all.
    virtual void preparePage(const QString &screen, QObject *state) = 0;

    // Pushes and completes when that page has been closed.
    QCoro::Task<> pushAndWait(QString screen, QObject *state) {
        QPointer<QObject> guard(state);
        push(screen, state);
        StateDestroyed closed{guard}; // a named awaiter: GCC 12 destroys a temporary one twice
        co_await closed;
    }

private:
    // A wait for the state's own destroyed() never ends: its wake-up is queued on the state
    // itself, which is gone by then. This resumes from the event loop once the state has gone.
    struct StateDestroyed {
        QPointer<QObject> state;
        bool await_ready() const noexcept { return state.isNull(); }
        void await_suspend(std::coroutine_handle<> waiting) {
            QObject::connect(state.data(), &QObject::destroyed, [waiting] {
                QTimer::singleShot(0, QCoreApplication::instance(), [waiting] { waiting.resume(); });
            });
        }
        void await_resume() const noexcept {}
    };
};

} // namespace nubrela
