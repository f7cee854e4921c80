#pragma once

#include "app/models/alert.h"
#include "app/models/configuration.h"
#include "app/monitoring/alert_signature.h"
#include "app/monitoring/keyed_serializer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>

#include <functional>

namespace nubrela {

class AlertHistory;
class AlertNotifications;
class PreferencesStore;

// What the application remembers of each system's alerts, in the preferences store: the
// signatures seen in the last fetch and the list of unread alerts. One instance per process (the
// background task makes its own), living longer than every operation started on it.
//
// Reads never fail (a failed or damaged read is the empty value) and write failures are ignored.
// Read-change-write sequences on one key run one after another, so an append and a removal on the
// same list never lose each other's change. Parsed values are cached against the exact text they
// came from, so the store stays the source of truth and a long unread list is decoded only when
// it has changed.
class AlertTracking {
public:
    AlertTracking(PreferencesStore &preferences, AlertNotifications &notifications);
    AlertTracking(const AlertTracking &) = delete;
    AlertTracking &operator=(const AlertTracking &) = delete;

    // Where every new alert is also recorded (with when it was notified, or that a mute held it
    // back) and marked read; none by default. The clock gives the times recorded (the system's
    // when none is given).
    void setHistory(AlertHistory *history, std::function<QDateTime()> clock = {});

    QCoro::Task<AlertSignatureSet> loadPreviousAlertSet(QString configId);
    QCoro::Task<> saveCurrentAlertSet(QString configId, AlertSignatureSet signatures);

    // Notifies and appends the alerts whose signatures were not in the previous fetch, then
    // stores this fetch's signature set. Gives the number of new alerts. `stillWanted`, when
    // given, is asked after every wait: once it says no (the system was deleted meanwhile)
    // nothing more is notified or written, and the result is 0.
    QCoro::Task<int> notifyOnlyNewAlertsForConfig(Configuration config, AlertPollResult result,
                                                  std::function<bool()> stillWanted = {});

    QCoro::Task<UnreadAlertList> loadUnreadAlerts(QString configId);
    // An empty list removes the key: it never holds "[]".
    QCoro::Task<> saveUnreadAlerts(QString configId, UnreadAlertList entries);
    QCoro::Task<> appendUnreadAlerts(Configuration config, AlertList alerts);
    // Drops every entry whose signature is in the set, including copies appended after the set
    // was taken.
    QCoro::Task<> removeUnreadAlerts(QString configId, AlertSignatureSet signatures);

    // The unread entries of the configurations with alert notifications on.
    QCoro::Task<qint64> getUnreadAlertsCountForConfigs(ConfigurationList configs);

    QCoro::Task<> clearStoredAlertData(QString configId);

private:
    struct CachedUnread {
        QString text;
        UnreadAlertList entries;
    };

    UnreadAlertList readUnread(const QString &key);
    AlertSignatureSet readSignatureSet(const QString &key) const;
    QCoro::Task<> writeUnread(QString key, UnreadAlertList entries);
    void recordInHistory(const Configuration &config, const AlertList &alerts,
                         std::optional<qint64> notifiedAt);

    PreferencesStore &m_preferences;
    AlertNotifications &m_notifications;
    AlertHistory *m_history = nullptr;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    KeyedSerializer m_sequences;
    QHash<QString, CachedUnread> m_unreadCache;
};

} // namespace nubrela
