#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <coroutine>
#include <deque>

namespace nubrela {

// Runs read-change-write sequences on one key one after another, so that two of them (a cycle's
// append and the alerts dialog's removal, say) can never lose each other's change. Sequences on
// different keys do not wait for each other. Everything runs on one thread; nothing blocks it.
class KeyedSerializer {
public:
    // Held for the length of one sequence; the next waiter on the key runs once it is gone.
    class Turn {
    public:
        Turn(Turn &&other) noexcept;
        Turn &operator=(Turn &&) = delete;
        Turn(const Turn &) = delete;
        ~Turn();

    private:
        friend class KeyedSerializer;
        Turn(KeyedSerializer *owner, QString key)
            : m_owner(owner)
            , m_key(std::move(key)) {}
        KeyedSerializer *m_owner;
        QString m_key;
    };

    KeyedSerializer() = default;
    KeyedSerializer(const KeyedSerializer &) = delete;
    KeyedSerializer &operator=(const KeyedSerializer &) = delete;

    // Completes, in the order asked, once every earlier turn on the key has ended.
    QCoro::Task<Turn> turnFor(QString key);

    bool isBusy(const QString &key) const { return m_keys.contains(key); }

private:
    struct Waiters {
        std::deque<std::coroutine_handle<>> queue;
    };
    struct Awaiter;

    void release(const QString &key);

    // A key is present exactly while a turn on it is held.
    QHash<QString, Waiters> m_keys;
    // Waiters resume from the event loop, never inside the releasing sequence's own stack.
    QObject m_context;
};

} // namespace nubrela
