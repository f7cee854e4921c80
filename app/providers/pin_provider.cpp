/*
 * Keeps one PIN in memory, the value that checks compare against, with the secure store behind it.
 * Loads and changes can overlap while they wait for the store, so a count of changes tells a
 * resumed load whether its value is outdated. Each coroutine holds a guarded pointer, since the
 * provider may go during the wait.
 */
#include "app/providers/pin_provider.h"

#include "app/models/log_categories.h"
#include "app/platform/store_keys.h"

#include <QPointer>

namespace nubrela {

PinProvider::PinProvider(SecureStore &secureStore, QObject *parent)
    : QObject(parent)
    , m_secureStore(secureStore) {
    loadPin();
}

bool PinProvider::checkPin(const QString &candidate) const {
    // With no PIN held, no candidate matches, not even an empty one.
    return m_pin.has_value() && *m_pin == candidate;
}

QCoro::Task<SecureStoreResult> PinProvider::loadPin() {
    QPointer self = this;
    // Example: the load starts at count 0 and setPin() raises it to 1 during the read; the load
    // then finds 1 instead of 0 and leaves the new PIN alone.
    const quint64 changesBefore = m_changesMade;
    const SecureReadResult stored = co_await m_secureStore.read(store_keys::pin);
    if (!self) co_return SecureStoreResult::failure(QStringLiteral("closed"));
    if (stored.failed()) {
        qCWarning(lcProviders).noquote() << "PIN not loaded:" << stored.error;
        co_return SecureStoreResult::failure(stored.error);
    }
    // The held value is newer than the one read; the store gets it from the change's own write.
    if (m_changesMade != changesBefore) co_return SecureStoreResult::success();
    m_pin = stored.found() ? std::optional<QString>(stored.text) : std::nullopt;
    Q_EMIT changed();
    co_return SecureStoreResult::success();
}

QCoro::Task<SecureStoreResult> PinProvider::setPin(QString pin) {
    QPointer self = this;
    ++m_changesMade;
    m_pin = pin;
    const SecureStoreResult written = co_await m_secureStore.write(store_keys::pin, pin);
    if (!written) qCWarning(lcProviders).noquote() << "PIN not stored:" << written.error;
    if (self && written) Q_EMIT changed();
    co_return written;
}

QCoro::Task<SecureStoreResult> PinProvider::removePin() {
    QPointer self = this;
    ++m_changesMade;
    m_pin.reset();
    const SecureStoreResult removed = co_await m_secureStore.remove(store_keys::pin);
    if (!removed) qCWarning(lcProviders).noquote() << "PIN not removed:" << removed.error;
    if (self && removed) Q_EMIT changed();
    co_return removed;
}

} // namespace nubrela
