#pragma once

#include "app/models/alert.h"
#include "app/models/configuration.h"
#include "app/models/durations.h"
#include "app/monitoring/alert_signature.h"
#include "app/monitoring/keyed_serializer.h"
#include "app/monitoring/unread_alerts.h"
#include "app/platform/store_batch.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace nubrela {

class AlertHistory;
class AlertNotifications;
class PreferencesStore;

// What the application remembers of each system's alerts: the signatures seen in the last fetch
// and the list of unread alerts. One instance per process (the background task makes its own),
// living longer than every operation started on it.
//
// While the program runs, the lists in memory are the truth: each system's lists are read from
// the preferences store once (off the interface thread, decoded off it too), and every change of
// a system is one commit of both its lists, so that the seen set never gets ahead of the unread
// list. A commit that fails is kept: it is tried again with a back-off and with the next change of
// the system, carrying everything changed since, until one lands; meanwhile nothing notified is
// lost and nothing is notified twice. A system whose stored lists could not be read is never
// written over blindly: once they can be read, they are merged with what happened meanwhile.
//
// An alert is appended to the unread list at most once, by its signature. Operations on one
// system run one after another; what is shown (the count, the badge) reads the lists in memory
// and never waits for them.
class AlertTracking : public QObject {
    Q_OBJECT
public:
    AlertTracking(PreferencesStore &preferences, AlertNotifications &notifications,
                  Durations durations = Durations::product(), QObject *parent = nullptr);
    ~AlertTracking() override;
    AlertTracking(const AlertTracking &) = delete;
    AlertTracking &operator=(const AlertTracking &) = delete;

    // Where every new alert is also recorded (with when it was notified, or that a mute held it
    // back) and marked read; none by default. The clock gives the times recorded (the system's
    // when none is given).
    void setHistory(AlertHistory *history, std::function<QDateTime()> clock = {});

    QCoro::Task<AlertSignatureSet> loadPreviousAlertSet(QString configId);
    QCoro::Task<> saveCurrentAlertSet(QString configId, AlertSignatureSet signatures);

    // Notifies the alerts whose signatures were not in the previous fetch, appends those not yet
    // unread, and commits the new unread list with this fetch's signature set. Gives the number
    // of new alerts. `stillWanted`, when given, is asked after every wait: once it says no (the
    // system was deleted meanwhile) nothing more is notified or changed, and the result is 0.
    QCoro::Task<int> notifyOnlyNewAlertsForConfig(Configuration config, AlertPollResult result,
                                                  std::function<bool()> stillWanted = {});

    QCoro::Task<UnreadAlertList> loadUnreadAlerts(QString configId);
    // An empty list removes the key: it never holds "[]".
    QCoro::Task<> saveUnreadAlerts(QString configId, UnreadAlertList entries);
    QCoro::Task<> appendUnreadAlerts(Configuration config, AlertList alerts);
    // Drops every entry whose signature is in the set.
    QCoro::Task<> removeUnreadAlerts(QString configId, AlertSignatureSet signatures);

    // The unread entries of the configurations with alert notifications on.
    QCoro::Task<qint64> getUnreadAlertsCountForConfigs(ConfigurationList configs);
    // The system's unread list as this run holds it, without waiting for a commit under way;
    // empty while its stored lists have not been read yet.
    UnreadAlertList unreadAlertsNow(const QString &configId) const;
    // The system's unread list with its signatures: what a read report can change. The one that
    // answers at once gives nullopt while the stored lists have not been read yet.
    QCoro::Task<UnreadAlerts> loadUnreadSignatures(QString configId);
    // The signatures of the system's last fetch as this run holds them; nullopt while its stored
    // lists have not been read yet.
    std::optional<AlertSignatureSet> seenSignaturesNow(const QString &configId) const;
    std::optional<UnreadAlerts> unreadSignaturesNow(const QString &configId) const;

    QCoro::Task<> clearStoredAlertData(QString configId);

    // Why alert data cannot be stored at the moment (the latest failure of a commit still kept);
    // none once every kept commit has landed.
    StoreFailure storeFailure() const { return m_storeFailure; }
    qsizetype keptCommitCount() const { return m_kept.size(); }
    // Tries every kept commit now, as the back-off would.
    QCoro::Task<> retryKeptCommits();

Q_SIGNALS:
    void storeFailureChanged();
    // The system's unread list in memory has changed: alerts taken in, read, cleared or merged
    // with what the store held. Emitted before the change is committed.
    void unreadChanged(const QString &configId);

private:
    struct SystemAlerts {
        bool loaded = false; // the stored lists have been read, or found unreadable
        // The stored lists could not be read: the store may hold entries this run has not seen.
        bool storedUnknown = false;
        UnreadAlerts unread;
        AlertSignatureSet seen;
        QSet<QString> removedWhileUnknown;
        bool unstored = false;
        // History rows (new alerts, reads) for the next commit; kept with it when it fails.
        QList<StoreBatch::Row> history;
    };

    QCoro::Task<std::shared_ptr<SystemAlerts>> systemAlerts(QString configId);
    QCoro::Task<bool> readStored(QString configId, std::shared_ptr<SystemAlerts> alerts);
    void appendEntries(SystemAlerts &alerts, const Configuration &config, const AlertList &newAlerts);
    void replaceUnread(const QString &configId, SystemAlerts &alerts, UnreadAlertList entries);
    QCoro::Task<> commit(QString configId);
    void noteCommit(const QString &configId, const StoreWriteResult &result);
    void scheduleRetry();
    void historyRows(SystemAlerts &alerts, const Configuration &config, const AlertList &newAlerts,
                     std::optional<qint64> notifiedAt);

    PreferencesStore &m_preferences;
    AlertNotifications &m_notifications;
    Durations m_durations;
    AlertHistory *m_history = nullptr;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    KeyedSerializer m_sequences; // one turn per system
    QHash<QString, std::shared_ptr<SystemAlerts>> m_systems;
    QHash<QString, StoreFailure> m_kept; // systems whose last commit failed, and why
    StoreFailure m_storeFailure = StoreFailure::none;
    QTimer m_retryTimer;
    std::chrono::milliseconds m_nextRetry{0};
};

} // namespace nubrela
