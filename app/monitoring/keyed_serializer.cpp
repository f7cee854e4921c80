#include "app/monitoring/keyed_serializer.h"

#include <QMetaObject>

namespace nubrela {

struct KeyedSerializer::Awaiter {
    KeyedSerializer *owner;
    QString key;

    bool await_ready() {
        if (owner->m_keys.contains(key)) return false;
        owner->m_keys.insert(key, Waiters{});
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { owner->m_keys[key].queue.push_back(waiter); }
    void await_resume() const noexcept {}
};

KeyedSerializer::Turn::Turn(Turn &&other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr))
    , m_key(std::move(other.m_key)) {}

KeyedSerializer::Turn::~Turn() {
    if (m_owner) m_owner->release(m_key);
}

QCoro::Task<KeyedSerializer::Turn> KeyedSerializer::turnFor(QString key) {
    // A named awaiter: GCC 12 destroys a temporary one in a co_await expression twice.
    Awaiter awaiter{this, key};
    co_await awaiter;
    co_return Turn(this, std::move(key));
}

void KeyedSerializer::release(const QString &key) {
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) return;
    if (it->queue.empty()) {
        m_keys.erase(it);
        return;
    }
    // The key stays held: the turn passes straight to the first waiter.
    const std::coroutine_handle<> next = it->queue.front();
    it->queue.pop_front();
    QMetaObject::invokeMethod(
        &m_context, [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace nubrela
