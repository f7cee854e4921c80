#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace nubrela {

namespace signal_wait_detail {

template <class Signal> struct SignalArguments;
template <class Sender, class... Args> struct SignalArguments<void (Sender::*)(Args...)> {
    using type = std::tuple<std::remove_cvref_t<Args>...>;
};
template <class Sender, class Arg> struct SignalArguments<void (Sender::*)(Arg)> {
    using type = std::remove_cvref_t<Arg>;
};

// What one wait shares with the deliveries Qt still holds. A delivery is posted to the event
// loop, so one can arrive after the wait has ended: a second emission in the same batch, or the
// signal racing the time limit. It owns this state instead of pointing into a coroutine frame that
// is gone, finds the wait over and does nothing.
template <class Result> struct WaitState {
    std::coroutine_handle<> waiting;
    std::optional<Result> result;

    void end() {
        if (const auto waiter = std::exchange(waiting, {})) waiter.resume();
    }
};

// One wait: the connection and the time limit, undone when the last awaiter holding it goes.
// GCC 12 copies an awaiter named in co_await, so the awaiters share this instead of owning it.
template <class Sender, class Signal> class Wait {
public:
    using Result = typename SignalArguments<Signal>::type;

    Wait(Sender *sender, Signal signal, std::chrono::milliseconds limit)
        : m_sender(sender)
        , m_signal(signal)
        , m_limit(limit) {}
    Wait(const Wait &) = delete;
    Wait &operator=(const Wait &) = delete;
    ~Wait() { stop(); }

    bool senderGone() const { return m_sender.isNull(); }

    void start(std::coroutine_handle<> waiting) {
        m_state->waiting = waiting;
        m_connection = QObject::connect(
            m_sender.data(), m_signal, m_sender.data(),
            [state = m_state](auto &&...args) {
                if (!state->waiting) return;
                state->result.emplace(std::forward<decltype(args)>(args)...);
                state->end();
            },
            Qt::QueuedConnection);
        if (m_limit.count() < 0) return;
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [state = m_state] { state->end(); });
        m_timer->start(m_limit);
    }

    std::optional<Result> finish() {
        stop();
        return std::move(m_state->result);
    }

private:
    void stop() {
        QObject::disconnect(m_connection);
        m_state->waiting = {};
        if (m_timer) m_timer->stop();
    }

    QPointer<Sender> m_sender;
    Signal m_signal;
    std::chrono::milliseconds m_limit;
    std::shared_ptr<WaitState<Result>> m_state = std::make_shared<WaitState<Result>>();
    QMetaObject::Connection m_connection;
    std::unique_ptr<QTimer> m_timer;
};

template <class Sender, class Signal> struct SignalAwaiter {
    std::shared_ptr<Wait<Sender, Signal>> wait;

    bool await_ready() const noexcept { return wait->senderGone(); }
    void await_suspend(std::coroutine_handle<> waiting) { wait->start(waiting); }
    auto await_resume() { return wait->finish(); }
};

} // namespace signal_wait_detail

// Waits for the sender's next emission of the signal, or for the time limit (a negative one: no
// limit). Gives the signal's arguments (one alone, several as a tuple, none as an empty tuple), or
// nullopt when the limit came first or the sender was already gone. The wake-up comes from the
// event loop, never from inside the emitter. Whatever Qt delivers after the wait has ended is
// dropped, so any number of emissions, the limit and the end of the waiting coroutine may race.
// The program waits for signals through this alone.
template <class Sender, class Signal>
QCoro::Task<std::optional<typename signal_wait_detail::SignalArguments<Signal>::type>>
waitForSignal(Sender *sender, Signal signal,
              std::chrono::milliseconds limit = std::chrono::milliseconds(-1)) {
    // A named awaiter: GCC 12 destroys a temporary one twice.
    signal_wait_detail::SignalAwaiter<Sender, Signal> arrival{
        std::make_shared<signal_wait_detail::Wait<Sender, Signal>>(sender, signal, limit)};
    co_return co_await arrival;
}

} // namespace nubrela
