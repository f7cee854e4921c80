#include "app/platform/settings_preferences_store.h"

#include <QSettings>

namespace nubrela {

SettingsPreferencesStore::SettingsPreferencesStore() { reopen(); }

SettingsPreferencesStore::SettingsPreferencesStore(QString iniFilePath) : m_path(std::move(iniFilePath)) {
    reopen();
}

SettingsPreferencesStore::~SettingsPreferencesStore() = default;

void SettingsPreferencesStore::reopen() {
    if (m_path.isEmpty())
        m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                 QString::fromLatin1(organisationName),
                                                 QString::fromLatin1(applicationName));
    else
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
}

QString SettingsPreferencesStore::fileName() const { return m_settings->fileName(); }

std::optional<bool> SettingsPreferencesStore::readBool(const QString &key) const {
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // The INI file keeps truth values as the words true and false.
    if (value.typeId() == QMetaType::QString) {
        const QString word = value.toString();
        if (word == QLatin1String("true")) return true;
        if (word == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

std::optional<QString> SettingsPreferencesStore::readText(const QString &key) const {
    const QVariant value = m_settings->value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

bool SettingsPreferencesStore::persist() {
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) return true;
    // A failed change must not linger in memory as if it were stored, and QSettings keeps its
    // first error for good: start again from what the file holds.
    reopen();
    return false;
}

QCoro::Task<bool> SettingsPreferencesStore::writeBool(QString key, bool value) {
    m_settings->setValue(key, value);
    co_return persist();
}

QCoro::Task<bool> SettingsPreferencesStore::writeText(QString key, QString value) {
    m_settings->setValue(key, value);
    co_return persist();
}

QCoro::Task<bool> SettingsPreferencesStore::remove(QString key) {
    m_settings->remove(key);
    co_return persist();
}

} // namespace nubrela
