/*
 * Keeps preferences in a hash and table rows in memory, with switches that make operations fail or
 * wait. Single writes and commits consult the same set of failures through fails, while a commit
 * can also be held or refused as a whole. Reads through readTexts have a switch of their own,
 * which readBool and readText ignore.
 */
#include "app/platform/testing/fake_preferences_store.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace nubrela {

std::optional<bool> FakePreferencesStore::readBool(const QString &key) const {
    const auto found = m_values.constFind(key);
    // The stored type must match exactly: a seeded text "true" reads as nullopt here, although
    // QVariant could convert it to a bool.
    if (found == m_values.cend() || found->typeId() != QMetaType::Bool) return std::nullopt;
    return found->toBool();
}

std::optional<QString> FakePreferencesStore::readText(const QString &key) const {
    const auto found = m_values.constFind(key);
    if (found == m_values.cend() || found->typeId() != QMetaType::QString) return std::nullopt;
    return found->toString();
}

QCoro::Task<bool> FakePreferencesStore::writeBool(QString key, bool value) {
    // Counted before the failure check, so refused attempts show in the count too.
    ++m_writeCount;
    if (fails(Operation::writeBool, key)) co_return false;
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> FakePreferencesStore::writeText(QString key, QString value) {
    ++m_writeCount;
    if (fails(Operation::writeText, key)) co_return false;
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> FakePreferencesStore::remove(QString key) {
    if (fails(Operation::remove, key)) co_return false;
    m_values.remove(key);
    co_return true;
}

QCoro::Task<StoreWriteResult> FakePreferencesStore::commit(StoreBatch batch) {
    ++m_commitCount;
    if (m_commitsHeld) {
        // Counted only while held, so a test can wait until a commit has really reached this
        // point. Polling lets the event loop run meanwhile.
        ++m_waitingCommits;
        while (m_commitsHeld) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        --m_waitingCommits;
    }
    // Looked at after the wait, so a failure set while the commit is held still applies to it.
    if (m_commitFailure != StoreFailure::none)
        co_return StoreWriteResult::failed(m_commitFailure, QStringLiteral("told to fail"));
    // Every key is checked before the first change is made; refusing midway through the second
    // loop would leave half a batch stored.
    for (const StoreBatch::KeyChange &change : batch.keys) {
        if (fails(change.value ? Operation::writeText : Operation::remove, change.key))
            co_return StoreWriteResult::failed(StoreFailure::other, QStringLiteral("refused ") + change.key);
    }
    for (StoreBatch::KeyChange &change : batch.keys) {
        ++m_writeCount;
        if (change.value)
            m_values.insert(change.key, *change.value);
        else
            m_values.remove(change.key);
    }
    for (StoreBatch::Row &row : batch.rows) m_rows[row.table].append(std::move(row));
    co_return StoreWriteResult{};
}

QCoro::Task<StoreReadResult> FakePreferencesStore::readTexts(QStringList keys) {
    StoreReadResult result;
    if (m_readsFail) {
        result.failed = true;
        result.failure = StoreFailure::unreadable;
        // One nullopt per key keeps values as long as keys, so access by index still works after a
        // failure.
        for (qsizetype i = 0; i < keys.size(); ++i) result.values.append(std::nullopt);
        co_return result;
    }
    for (const QString &key : keys) result.values.append(readText(key));
    co_return result;
}

void FakePreferencesStore::setFailing(Operation operation, const QString &key) {
    m_failures.insert({int(operation), key});
}

bool FakePreferencesStore::fails(Operation operation, const QString &key) const {
    // An entry with an empty key matches every key of that operation, but not the other
    // operations.
    return m_failures.contains({int(operation), key}) || m_failures.contains({int(operation), QString()});
}

} // namespace nubrela
