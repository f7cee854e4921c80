#pragma once

#include "app/platform/store_batch.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace nubrela {

// The persistent per-user key-value store of truth values and texts. An object of this type is an
// obtained instance: reads answer at once, writes and removals complete asynchronously and report
// whether the value reached persistent storage. A key always holds one type; reading it as the
// other type gives nullopt, as does a missing key.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<bool> readBool(const QString &key) const = 0;
    virtual std::optional<QString> readText(const QString &key) const = 0;

    // False when the store could not persist the change.
    virtual QCoro::Task<bool> writeBool(QString key, bool value) = 0;
    virtual QCoro::Task<bool> writeText(QString key, QString value) = 0;
    // Removing a missing key succeeds.
    virtual QCoro::Task<bool> remove(QString key) = 0;

    // Every change of the batch reaches persistent storage, or none does. This fallback writes
    // the keys one after another and keeps no tables: stores that hold data which must change
    // together give their own.
    virtual QCoro::Task<StoreWriteResult> commit(StoreBatch batch);
    // The texts of several keys, read away from the calling thread where the store can, so that
    // long texts never hold it up.
    virtual QCoro::Task<StoreReadResult> readTexts(QStringList keys);
};

} // namespace nubrela
