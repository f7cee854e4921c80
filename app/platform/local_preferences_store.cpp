/*
 * Sorts every read, write and removal by its key: keys with one of the alert prefixes go to the
 * SQLite alert store, the rest to the INI settings. Calls on a single key pass straight to the
 * side that owns it. Calls on several keys first check that one side can take them all, since
 * neither store can see the other's values. Each constructor opens the settings first, derives the
 * database path from their file name, then moves leftover alert keys across before any caller can
 * read.
 */
#include "app/platform/local_preferences_store.h"

#include "app/platform/store_keys.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace nubrela {

// The path is taken from m_settings while m_alertData is being built, so m_settings must stay
// declared first in the class.
LocalPreferencesStore::LocalPreferencesStore()
    : m_alertData(databasePathFor(m_settings.fileName())) {
    moveAlertKeysFromIni();
}

LocalPreferencesStore::LocalPreferencesStore(const Profile &profile)
    : m_settings(profile)
    , m_alertData(databasePathFor(m_settings.fileName())) {
    moveAlertKeysFromIni();
}

LocalPreferencesStore::LocalPreferencesStore(QString iniFilePath, int busyTimeoutMs)
    : m_settings(std::move(iniFilePath))
    , m_alertData(databasePathFor(m_settings.fileName()), busyTimeoutMs) {
    moveAlertKeysFromIni();
}

LocalPreferencesStore::~LocalPreferencesStore() = default;

bool LocalPreferencesStore::isAlertDataKey(const QString &key) {
    return key.startsWith(store_keys::unreadAlertsPrefix) || key.startsWith(store_keys::alertStatePrefix) ||
           key.startsWith(store_keys::roomUnsentReadsPrefix);
}

QString LocalPreferencesStore::databasePathFor(const QString &iniFilePath) {
    const QFileInfo ini(iniFilePath);
    // Only the last suffix is dropped: "/c/a.b.ini" gives "/c/a.b-alerts.sqlite", so INI files
    // with different base names in one folder get separate databases.
    return QDir(ini.path()).filePath(ini.completeBaseName() + QStringLiteral("-alerts.sqlite"));
}

std::unique_ptr<AlertHistory> LocalPreferencesStore::makeAlertHistory() const {
    return std::make_unique<SqliteAlertHistory>(m_alertData.databasePath());
}

void LocalPreferencesStore::moveAlertKeysFromIni() {
    const QList<QPair<QString, QString>> entries =
        m_settings.textsWithPrefixes({store_keys::unreadAlertsPrefix, store_keys::alertStatePrefix});
    if (entries.isEmpty()) return;
    // An older release that ran after the move wrote its alerts here again: the keys the database
    // lacks are taken, and a key both hold keeps the database's newer value.
    if (!m_alertData.moveFromIni(entries)) return;
    QStringList keys;
    keys.reserve(entries.size());
    for (const auto &entry : entries) keys.append(entry.first);
    // The result is not checked: copies that stay behind are found again at the next opening,
    // where the database's values win.
    m_settings.removeKeys(keys);
}

std::optional<bool> LocalPreferencesStore::readBool(const QString &key) const {
    if (isAlertDataKey(key)) return std::nullopt; // alert data is text only
    return m_settings.readBool(key);
}

std::optional<QString> LocalPreferencesStore::readText(const QString &key) const {
    if (isAlertDataKey(key)) return m_alertData.readText(key);
    return m_settings.readText(key);
}

QCoro::Task<bool> LocalPreferencesStore::writeBool(QString key, bool value) {
    if (isAlertDataKey(key)) co_return false;
    co_return co_await m_settings.writeBool(std::move(key), value);
}

QCoro::Task<bool> LocalPreferencesStore::writeText(QString key, QString value) {
    if (isAlertDataKey(key)) co_return co_await m_alertData.write(std::move(key), std::move(value));
    co_return co_await m_settings.writeText(std::move(key), std::move(value));
}

QCoro::Task<StoreWriteResult> LocalPreferencesStore::commit(StoreBatch batch) {
    const auto alertKey = [](const StoreBatch::KeyChange &change) { return isAlertDataKey(change.key); };
    const qsizetype alertKeys = std::count_if(batch.keys.cbegin(), batch.keys.cend(), alertKey);
    // With 3 alert keys of 3, or no keys but some rows, the database takes the batch; an entirely
    // empty batch falls through to the settings, and 2 of 3 is refused below.
    if (alertKeys == batch.keys.size() && (alertKeys > 0 || !batch.rows.isEmpty()))
        co_return co_await m_alertData.commit(std::move(batch));
    if (alertKeys == 0) co_return co_await m_settings.commit(std::move(batch));
    co_return StoreWriteResult::failed(StoreFailure::other,
                                       QStringLiteral("alert data and preferences cannot change together"));
}

QCoro::Task<StoreReadResult> LocalPreferencesStore::readTexts(QStringList keys) {
    const bool allAlertData = std::all_of(keys.cbegin(), keys.cend(), &isAlertDataKey);
    // all_of is true for an empty list, hence the second test.
    if (allAlertData && !keys.isEmpty()) co_return co_await m_alertData.readTexts(std::move(keys));
    // The qualified name calls the base version; an unqualified call would come back here without
    // end.
    co_return co_await PreferencesStore::readTexts(std::move(keys));
}

QCoro::Task<bool> LocalPreferencesStore::remove(QString key) {
    // Removal is a write of no value.
    if (isAlertDataKey(key)) co_return co_await m_alertData.write(std::move(key), std::nullopt);
    co_return co_await m_settings.remove(std::move(key));
}

} // namespace nubrela
