#include "app/platform/settings_preferences_store.h"

#include "app/models/log_categories.h"

#include <QSettings>

#include <algorithm>

namespace nubrela {

SettingsPreferencesStore::SettingsPreferencesStore() {
    reopen();
}

SettingsPreferencesStore::SettingsPreferencesStore(const Profile &profile)
    : m_organisation(profile.organisationName()) {
    reopen();
}

SettingsPreferencesStore::SettingsPreferencesStore(QString iniFilePath)
    : m_path(std::move(iniFilePath)) {
    reopen();
}

SettingsPreferencesStore::~SettingsPreferencesStore() = default;

void SettingsPreferencesStore::reopen() {
    if (m_path.isEmpty())
        m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, m_organisation,
                                                 QString::fromLatin1(applicationName));
    else
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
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
        if (const std::optional<QString> text = readText(key)) texts.append({key, *text});
    }
    return texts;
}

bool SettingsPreferencesStore::removeKeys(const QStringList &keys) {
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

bool SettingsPreferencesStore::apply(const QString &key, const std::optional<QVariant> &value) {
    const QVariant previous = m_settings->value(key);
    const auto set = [this, &key](const QVariant &v) {
        if (v.isValid())
            m_settings->setValue(key, v);
        else
            m_settings->remove(key);
    };
    set(value.value_or(QVariant()));
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) return true;
    qCWarning(lcPlatform).noquote() << QStringLiteral("preferences: writing \"%1\" to %2 failed (%3)")
                                           .arg(key, m_settings->fileName(),
                                                m_settings->status() == QSettings::AccessError
                                                    ? QStringLiteral("no access")
                                                    : QStringLiteral("format error"));
    // A change that did not reach the disk must not read back as if it had, and QSettings keeps
    // its first error for good: put the old value back and start again with a fresh object.
    set(previous);
    reopen();
    return false;
}

QCoro::Task<bool> SettingsPreferencesStore::writeBool(QString key, bool value) {
    co_return apply(key, QVariant(value));
}

QCoro::Task<bool> SettingsPreferencesStore::writeText(QString key, QString value) {
    co_return apply(key, QVariant(value));
}

QCoro::Task<bool> SettingsPreferencesStore::remove(QString key) {
    co_return apply(key, std::nullopt);
}

} // namespace nubrela
