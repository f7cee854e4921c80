#pragma once

#include "app/platform/preferences_store.h"

#include <QHash>
#include <QSet>
#include <QVariant>

namespace nubrela {

// An in-memory preferences store for tests, which can be told to fail chosen operations.
class FakePreferencesStore final : public PreferencesStore {
public:
    enum class Operation { writeBool, writeText, remove };

    std::optional<bool> readBool(const QString &key) const override;
    std::optional<QString> readText(const QString &key) const override;
    QCoro::Task<bool> writeBool(QString key, bool value) override;
    QCoro::Task<bool> writeText(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    // All or nothing: refused as a whole when any of its keys would be refused, or while
    // commits are set to fail; rows are kept in memory by table.
    QCoro::Task<StoreWriteResult> commit(StoreBatch batch) override;
    QCoro::Task<StoreReadResult> readTexts(QStringList keys) override;

    // Every commit fails with this reason until set back to none; reads too, when told.
    void setCommitFailure(StoreFailure failure) { m_commitFailure = failure; }
    void setReadsFail(bool fail) { m_readsFail = fail; }
    // While held, commits wait, as behind another program's lock, and go on once released; reads
    // still answer. Release before the store goes.
    void holdCommits(bool held) { m_commitsHeld = held; }
    int waitingCommitCount() const { return m_waitingCommits; }
    int commitCount() const { return m_commitCount; }
    QList<StoreBatch::Row> rows(const QString &table) const { return m_rows.value(table); }

    // Makes the operation fail, for one key or (empty key) for every key, until cleared. A failed
    // operation changes nothing.
    void setFailing(Operation operation, const QString &key = {});
    void clearFailures() { m_failures.clear(); }

    bool contains(const QString &key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }
    // Stores a value directly, of any type, as an earlier release or a hand edit might have left it.
    void seed(const QString &key, const QVariant &value) { m_values.insert(key, value); }
    int writeCount() const { return m_writeCount; }

private:
    bool fails(Operation operation, const QString &key) const;

    QHash<QString, QVariant> m_values;
    QSet<QPair<int, QString>> m_failures;
    int m_writeCount = 0;
    int m_commitCount = 0;
    StoreFailure m_commitFailure = StoreFailure::none;
    bool m_readsFail = false;
    bool m_commitsHeld = false;
    int m_waitingCommits = 0;
    QHash<QString, QList<StoreBatch::Row>> m_rows;
};

} // namespace nubrela
