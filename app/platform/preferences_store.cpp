/*
 * Gives the fallback batch operations, built on the single-key calls that a store implements.
 * Writes are awaited one at a time in the batch's order and stop at the first refusal; a batch
 * with table rows is refused before any key is touched.
 */
#include "app/platform/preferences_store.h"

namespace nubrela {

QCoro::Task<StoreWriteResult> PreferencesStore::commit(StoreBatch batch) {
    if (!batch.rows.isEmpty())
        co_return StoreWriteResult::failed(StoreFailure::other, QStringLiteral("this store keeps no tables"));
    for (StoreBatch::KeyChange &change : batch.keys) {
        // Copied, not moved from the batch, because the failure message below still needs it.
        QString key = change.key;
        bool ok = false;
        if (change.value) {
            QString value = std::move(*change.value);
            ok = co_await writeText(std::move(key), std::move(value));
        } else {
            ok = co_await remove(std::move(key));
        }
        if (!ok)
            co_return StoreWriteResult::failed(StoreFailure::other, QStringLiteral("refused ") + change.key);
    }
    co_return StoreWriteResult{};
}

QCoro::Task<StoreReadResult> PreferencesStore::readTexts(QStringList keys) {
    StoreReadResult result;
    result.values.reserve(keys.size());
    // One entry per key, in the order asked.
    for (const QString &key : keys) result.values.append(readText(key));
    co_return result;
}

} // namespace nubrela
