/*
 * Keeps the preferences in one INI file through a QSettings object that is replaced whenever a
 * write fails. Single writes, removals and batches all go through applyAll, which changes the
 * values in memory, syncs once and puts the old values back if the sync fails. The write
 * coroutines never suspend, so the file is written on the calling thread before they return.
 * Opening the store also narrows the rights on the file and its folder.
 */
#include "app/platform/settings_preferences_store.h"

#include "app/models/log_categories.h"
#include "app/platform/owner_only.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace nubrela {

SettingsPreferencesStore::SettingsPreferencesStore() {
    reopen();
}

// Leaves the path empty, which makes reopen choose the per-user location under the profile's
// organisation name.
SettingsPreferencesStore::SettingsPreferencesStore(const Profile &profile)
    : m_organisation(profile.organisationName()) {
    reopen();
}

SettingsPreferencesStore::SettingsPreferencesStore(QString iniFilePath)
    : m_path(std::move(iniFilePath)) {
    reopen();
}

// Defined here because the header just forward-declares QSettings, and unique_ptr needs the full
// type to delete it.
SettingsPreferencesStore::~SettingsPreferencesStore() = default;

// Serves both the first opening and the recovery after a failed write, where the new object starts
// without the old one's error.
void SettingsPreferencesStore::reopen() {
    if (m_path.isEmpty())
        m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, m_organisation,
                                                 QString::fromLatin1(applicationName));
    else
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    tightenFile();
}

// The file is replaced whole at every write and keeps the mode of the one before, so the mode set
// once stays; a file made by the first write gets it then.
void SettingsPreferencesStore::tightenFile() {
    const QString file = m_settings->fileName();
    owner_only::makeFolder(QFileInfo(file).absolutePath());
    owner_only::tightenFile(file);
}

QString SettingsPreferencesStore::fileName() const {
    return m_settings->fileName();
}

QList<QPair<QString, QString>>
SettingsPreferencesStore::textsWithPrefixes(const QStringList &prefixes) const {
    QList<QPair<QString, QString>> texts;
    for (const QString &key : m_settings->allKeys()) {
        const bool wanted = std::any_of(prefixes.cbegin(), prefixes.cend(),
                                        [&key](const QString &prefix) { return key.startsWith(prefix); });
        if (!wanted) continue;
        // Keys whose value does not read as a text are left out.
        if (const std::optional<QString> text = readText(key)) texts.append({key, *text});
    }
    return texts;
}

bool SettingsPreferencesStore::removeKeys(const QStringList &keys) {
    // The removals gather in memory and the one sync below writes them together.
    for (const QString &key : keys) m_settings->remove(key);
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) return true;
    reopen();
    return false;
}

std::optional<bool> SettingsPreferencesStore::readBool(const QString &key) const {
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // The INI file keeps truth values as the words true and false.
    if (value.typeId() == QMetaType::QString) {
        const QString word = value.toString();
        // The match is exact: "True" or "1" gives nullopt, not a truth value.
        if (word == QLatin1String("true")) return true;
        if (word == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

std::optional<QString> SettingsPreferencesStore::readText(const QString &key) const {
    const QVariant value = m_settings->value(key);
    // A missing key yields an invalid QVariant and so ends here too, which keeps it apart from a
    // stored empty text.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

bool SettingsPreferencesStore::apply(const QString &key, const std::optional<QVariant> &value) {
    return applyAll({{key, value}});
}

bool SettingsPreferencesStore::applyAll(const QList<QPair<QString, std::optional<QVariant>>> &changes) {
    // Taken for all keys before the first change. A missing key is remembered as an invalid
    // QVariant, which set turns into a removal, so putting back the old state deletes a key that
    // the batch had added.
    QList<QVariant> previous;
    previous.reserve(changes.size());
    for (const auto &change : changes) previous.append(m_settings->value(change.first));
    const auto set = [this](const QString &key, const QVariant &v) {
        if (v.isValid())
            m_settings->setValue(key, v);
        else
            m_settings->remove(key);
    };
    // A change without a value becomes an invalid QVariant and so removes its key. If a key occurs
    // twice, the later change stands.
    for (const auto &change : changes) set(change.first, change.second.value_or(QVariant()));
    // Asked before the sync, which may create the file; afterwards a new file could not be told
    // from an old one.
    const bool existed = QFileInfo::exists(m_settings->fileName());
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) {
        if (!existed) tightenFile();
        return true;
    }
    QStringList keys;
    for (const auto &change : changes) keys.append(change.first);
    qCWarning(lcPlatform).noquote() << QStringLiteral("preferences: writing \"%1\" to %2 failed (%3)")
                                           .arg(keys.join(QStringLiteral("\", \"")), m_settings->fileName(),
                                                m_settings->status() == QSettings::AccessError
                                                    ? QStringLiteral("no access")
                                                    : QStringLiteral("format error"));
    // A change that did not reach the disk must not read back as if it had, and QSettings keeps
    // its first error for good: put the old values back and start again with a fresh object.
    for (qsizetype i = changes.size() - 1; i >= 0; --i) set(changes[i].first, previous[i]);
    reopen();
    return false;
}

QCoro::Task<StoreWriteResult> SettingsPreferencesStore::commit(StoreBatch batch) {
    if (!batch.rows.isEmpty())
        co_return StoreWriteResult::failed(StoreFailure::other,
                                           QStringLiteral("the INI file keeps no tables"));
    // Carries the batch over to applyAll's form, where nullopt still means removal.
    QList<QPair<QString, std::optional<QVariant>>> changes;
    changes.reserve(batch.keys.size());
    for (const StoreBatch::KeyChange &change : batch.keys)
        changes.append({change.key, change.value ? std::optional<QVariant>(*change.value) : std::nullopt});
    if (applyAll(changes)) co_return StoreWriteResult{};
    // The reason is judged after the failure from the file's rights. A file that does not exist
    // counts as not writable, so it is reported as noPermission as well.
    co_return StoreWriteResult::failed(
        QFileInfo(m_settings->fileName()).isWritable() ? StoreFailure::other : StoreFailure::noPermission,
        QStringLiteral("the INI file could not be written"));
}

QCoro::Task<bool> SettingsPreferencesStore::writeBool(QString key, bool value) {
    co_return apply(key, QVariant(value));
}

QCoro::Task<bool> SettingsPreferencesStore::writeText(QString key, QString value) {
    co_return apply(key, QVariant(value));
}

QCoro::Task<bool> SettingsPreferencesStore::remove(QString key) {
    // Removing a missing key changes nothing and succeeds as long as the sync does.
    co_return apply(key, std::nullopt);
}

} // namespace nubrela
