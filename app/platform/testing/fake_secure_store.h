#pragma once

#include "app/platform/secure_store.h"

#include <QHash>
#include <QObject>
#include <QSet>

namespace nubrela {

// An in-memory secure store for tests. It can fail chosen operations, and hold reads or writes back
// until released, to show what callers see while an operation is still under way.
class FakeSecureStore final : public QObject, public SecureStore {
    Q_OBJECT
public:
    enum class Operation { read, write, remove };

    QCoro::Task<SecureReadResult> read(QString key) override;
    QCoro::Task<SecureStoreResult> write(QString key, QString text) override;
    QCoro::Task<SecureStoreResult> remove(QString key) override;

    // Makes the operation fail, for one key or (empty key) for every key, until cleared.
    void setFailing(Operation operation, const QString &key = {});
    void clearFailures() { m_failures.clear(); }

    // While held, writes and removals wait; releasing completes them in the order they started.
    void holdWrites() { m_held = true; }
    void releaseWrites();

    // While held, reads wait; releasing gives each the answer of the moment it was started, as a
    // real store answers a read that was under way before a later write.
    void holdReads() { m_readsHeld = true; }
    void releaseReads();
    int pendingReads() const { return m_pendingReads; }

    bool contains(const QString &key) const { return m_values.contains(key); }
    QString value(const QString &key) const { return m_values.value(key); }
    void seed(const QString &key, const QString &text) { m_values.insert(key, text); }
    // Writes (successful or not) started for a key, in order, with the text each carried.
    QStringList writesTo(const QString &key) const { return m_writeLog.value(key); }
    int pendingWrites() const { return m_pending; }

Q_SIGNALS:
    void released();
    void readsReleased();

private:
    bool fails(Operation operation, const QString &key) const;
    QCoro::Task<> waitWhileHeld();

    QHash<QString, QString> m_values;
    QHash<QString, QStringList> m_writeLog;
    QSet<QPair<int, QString>> m_failures;
    bool m_held = false;
    int m_pending = 0;
    bool m_readsHeld = false;
    int m_pendingReads = 0;
};

} // namespace nubrela
