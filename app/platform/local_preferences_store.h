#pragma once

#include "app/platform/alert_data_store.h"
#include "app/platform/preferences_store.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/sqlite_alert_history.h"

#include <memory>

namespace nubrela {

// The program's preferences store: the small preferences in the INI file, and the per-system
// alert data (unread lists, signature sets and a desk's reads its room has not heard yet, which grow with
// every alert nobody has read) in an SQLite database beside it, written off the interface thread. Callers see
// one store.
//
// Alert keys found in the INI file (left by earlier releases, or written by one that ran after the
// move) go to the database at opening where it lacks them; where both hold a key the database's
// value stays. The INI copies are removed only after the database holds them, so an interrupted
// move loses nothing and is finished at the next opening.
class LocalPreferencesStore final : public PreferencesStore {
public:
    LocalPreferencesStore();
    explicit LocalPreferencesStore(const Profile &profile);
    // busyTimeoutMs: how long a lock another program holds on the alert database is waited for.
    explicit LocalPreferencesStore(QString iniFilePath,
                                   int busyTimeoutMs = AlertDatabase::defaultBusyTimeoutMs);
    ~LocalPreferencesStore() override;

    std::optional<bool> readBool(const QString &key) const override;
    std::optional<QString> readText(const QString &key) const override;
    QCoro::Task<bool> writeBool(QString key, bool value) override;
    QCoro::Task<bool> writeText(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    // A batch of alert keys (and rows) is one database transaction; one of other keys is one
    // write of the INI file. A batch that mixes the two cannot be made atomic and is refused.
    QCoro::Task<StoreWriteResult> commit(StoreBatch batch) override;
    QCoro::Task<StoreReadResult> readTexts(QStringList keys) override;

    static bool isAlertDataKey(const QString &key);
    // Beside the INI file: its name with "-alerts.sqlite" in place of ".ini".
    static QString databasePathFor(const QString &iniFilePath);

    QString fileName() const { return m_settings.fileName(); }
    const AlertDataStore &alertData() const { return m_alertData; }
    // The alert history in the same database. Made whatever state the file is in at the start: its
    // rows travel in the alert data's commits, which are kept and tried again until the file can
    // be used, and its own connections follow the file once it can.
    std::unique_ptr<AlertHistory> makeAlertHistory() const;

private:
    void moveAlertKeysFromIni();

    SettingsPreferencesStore m_settings;
    mutable AlertDataStore m_alertData; // reads fill its memory of values
};

} // namespace nubrela
