#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nubrela {

// One alert as it was received, for the history. Times are milliseconds since the epoch (UTC).
struct AlertHistoryRecord {
    QString systemId;
    QString systemName;  // the system's name when the alert came in
    QString membersJson; // the alert object as the unit sent it, members in their order
    QString signature;   // the alert's identity within its system
    qint64 receivedAt = 0;
    std::optional<qint64> notifiedAt; // absent when a mute held the notification back
};

struct AlertHistoryRow {
    qint64 id = 0; // grows with every alert received: the history's order
    QString systemId;
    QString systemName;
    QString membersJson;
    QString signature;
    qint64 receivedAt = 0;
    std::optional<qint64> notifiedAt;
    bool muted = false;
    std::optional<qint64> readAt;
    // The members every row shows, taken out of the alert where the row is read.
    QString device;
    QString interfaceName;
    QString state;
};

// What the history screen shows; every part left at its default lets every row through.
struct AlertHistoryFilter {
    enum class Read { any, unread, read };

    QString words{};                // each word must start a word of some member's text
    QString systemId{};             // empty: every system
    std::optional<qint64> from{};   // received at or after
    std::optional<qint64> before{}; // received before
    Read read = Read::any;

    bool operator==(const AlertHistoryFilter &) const = default;
};

struct AlertHistoryPage {
    bool ok = false;
    QList<AlertHistoryRow> rows; // newest first
};

struct AlertHistorySystem {
    QString id;
    QString name; // the name of its newest alert
};

// Every alert the program has received, per system, kept until the retention removes it. Every
// operation runs off the calling thread and never throws; writes report whether they reached the
// file.
class AlertHistory {
public:
    virtual ~AlertHistory() = default;

    // An alert already in the history (same system, same signature) is not added again.
    virtual QCoro::Task<bool> record(QList<AlertHistoryRecord> records) = 0;
    virtual QCoro::Task<bool> markRead(QString systemId, QStringList signatures, qint64 readAt) = 0;
    virtual QCoro::Task<bool> forgetSystem(QString systemId) = 0;
    // The number of alerts removed, or nullopt when the removal failed (part of it may be done).
    virtual QCoro::Task<std::optional<qint64>> removeReceivedBefore(qint64 cutoff) = 0;

    // Up to `limit` rows matching the filter, newest first, older than the row `olderThanId`
    // when it is given.
    virtual QCoro::Task<AlertHistoryPage> page(AlertHistoryFilter filter, std::optional<qint64> olderThanId,
                                               int limit) = 0;
    virtual QCoro::Task<QList<AlertHistorySystem>> systems() = 0;
    virtual QCoro::Task<bool> hasAlertsOf(QString systemId) = 0;
};

} // namespace nubrela
