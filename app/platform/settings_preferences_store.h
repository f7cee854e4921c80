#pragma once

#include "app/platform/preferences_store.h"
#include "app/platform/profile.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

namespace nubrela {

// The preferences store on QSettings in INI format. The default location is the per-user
// configuration folder under fixed organisation and application names, so the data stays where
// it is from one release to the next; a named profile has a folder of its own beside it.
class SettingsPreferencesStore final : public PreferencesStore {
public:
    SettingsPreferencesStore();
    explicit SettingsPreferencesStore(const Profile &profile);
    explicit SettingsPreferencesStore(QString iniFilePath);
    ~SettingsPreferencesStore() override;

    std::optional<bool> readBool(const QString &key) const override;
    std::optional<QString> readText(const QString &key) const override;
    QCoro::Task<bool> writeBool(QString key, bool value) override;
    QCoro::Task<bool> writeText(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    // The whole batch in one write of the file.
    QCoro::Task<StoreWriteResult> commit(StoreBatch batch) override;

    QString fileName() const;

    // The texts under the keys that start with one of the prefixes, for moving them elsewhere.
    QList<QPair<QString, QString>> textsWithPrefixes(const QStringList &prefixes) const;
    // Removes the keys in one write of the file; false when that write failed.
    bool removeKeys(const QStringList &keys);

    static constexpr const char *organisationName = "Nubrela";
    static constexpr const char *applicationName = "Nubrela";

private:
    bool apply(const QString &key, const std::optional<QVariant> &value); // nullopt removes
    bool applyAll(const QList<QPair<QString, std::optional<QVariant>>> &changes);
    void reopen();
    void tightenFile();

    QString m_organisation = QString::fromLatin1(organisationName);
    QString m_path; // empty: the per-user default of the organisation
    std::unique_ptr<QSettings> m_settings;
};

} // namespace nubrela
