/*
 * Answers calls from hashes in memory and parks them on a signal while their kind of operation is
 * held. A read settles its answer before parking; a write or removal checks for failure and
 * touches the values only afterwards, so failures set during the hold still count. Releasing
 * clears the flag, then emits the signal that resumes the parked calls.
 */
#include "app/platform/testing/fake_secure_store.h"

#include "app/models/signal_wait.h"

#include <QPointer>

namespace nubrela {

QCoro::Task<SecureReadResult> FakeSecureStore::read(QString key) {
    SecureReadResult answer;
    if (fails(Operation::read, key))
        answer = SecureReadResult::failure(QStringLiteral("fake read failure"));
    else if (const auto found = m_values.constFind(key); found != m_values.cend())
        answer = SecureReadResult::foundText(*found);
    else
        answer = SecureReadResult::nothingStored();
    if (m_readsHeld) {
        ++m_pendingReads;
        co_await waitForSignal(this, &FakeSecureStore::readsReleased);
        --m_pendingReads;
    }
    co_return answer;
}

QCoro::Task<SecureStoreResult> FakeSecureStore::write(QString key, QString text) {
    // Logged before the wait and the failure check, so held and failing writes are listed too.
    m_writeLog[key].append(text);
    co_await waitWhileHeld();
    if (fails(Operation::write, key))
        co_return SecureStoreResult::failure(QStringLiteral("fake write failure"));
    m_values.insert(key, text);
    co_return SecureStoreResult::success();
}

QCoro::Task<SecureStoreResult> FakeSecureStore::remove(QString key) {
    co_await waitWhileHeld();
    if (fails(Operation::remove, key))
        co_return SecureStoreResult::failure(QStringLiteral("fake remove failure"));
    m_values.remove(key);
    co_return SecureStoreResult::success();
}

QCoro::Task<> FakeSecureStore::waitWhileHeld() {
    if (!m_held) co_return;
    ++m_pending;
    co_await waitForSignal(this, &FakeSecureStore::released);
    --m_pending;
}

void FakeSecureStore::releaseWrites() {
    // Cleared before the signal, so a write started while callers resume does not park again.
    m_held = false;
    Q_EMIT released();
}

void FakeSecureStore::releaseReads() {
    m_readsHeld = false;
    Q_EMIT readsReleased();
}

void FakeSecureStore::setFailing(Operation operation, const QString &key) {
    m_failures.insert({int(operation), key});
}

bool FakeSecureStore::fails(Operation operation, const QString &key) const {
    // Operation and key match as a pair: a failing write of one key leaves its reads working.
    return m_failures.contains({int(operation), key}) || m_failures.contains({int(operation), QString()});
}

} // namespace nubrela
