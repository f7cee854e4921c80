#pragma once

#include "app/models/alert.h"
#include "app/models/config_monitor_status.h"
#include "app/models/json_limits.h"
#include "app/monitoring/alert_signature.h"
#include "app/service/unit_failure.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace nubrela {

// The JSON bodies of a room's topics, version 1 ("v": 1). Decoders take what a broker delivers
// from anybody allowed to publish there: any text that is not a well-formed body of the right
// version is nullopt. No body ever carries a unit's address, login or password.
namespace room_messages {

inline constexpr int version = 1;

struct WatcherPresence {
    bool online = false;
    QDateTime since;
    qint64 pollIntervalMs = 0;
};

struct UnitStatus {
    QString unitId;
    QString name;
    ConfigMonitorStatus status = ConfigMonitorStatus::unknown;
    UnitFailure failure;
    QDateTime since;      // when the unit's status became this one
    QDateTime lastGoodAt; // invalid when it has not answered "enabled" since the watcher started
};

struct NewAlert {
    QString unitId;
    QString name;
    QDateTime receivedAt; // when the watcher's fetch brought it
    QString signature;
    AlertObject alert; // the unit's own members, as it sent them
};

// The set kept by the watcher (retained), and a desk's report of what its operator has read.
struct ReadSignatures {
    QString unitId;
    AlertSignatureSet signatures;
    QString desk; // the reporting desk's client id; empty in the watcher's set
};

// A unit's unread alerts as the room has published them (retained): what a desk that joins late
// takes, and a watcher that takes the unit over starts from. Oldest first.
struct UnitUnread {
    QString unitId;
    QString name;
    std::vector<NewAlert> alerts; // each alert's unitId and name are the unit's
};
// The most a unit's unread set carries: the newest this many, and no more than this many bytes.
inline constexpr qsizetype unreadKept = 200;
inline constexpr qsizetype unreadMaxBytes = qsizetype{1024} * 1024;

QByteArray encode(const WatcherPresence &presence);
QByteArray encode(const UnitStatus &status);
QByteArray encode(const NewAlert &alert);
QByteArray encode(const ReadSignatures &read);
// Keeps the newest alerts within the two bounds above.
QByteArray encode(const UnitUnread &unread);

std::optional<WatcherPresence> decodePresence(const QByteArray &body);
std::optional<UnitStatus> decodeStatus(const QByteArray &body);
std::optional<NewAlert> decodeAlert(const QByteArray &body);
std::optional<ReadSignatures> decodeRead(const QByteArray &body,
                                         const JsonLimits &limits = JsonLimits::received());

// What a read report or a read set received from the room may hold: no more signatures than a
// room keeps per unit, counted while the text is read, so that a body of a hundred thousand is
// given up after the first few thousand instead of read whole.
JsonLimits readReportLimits();
// Each alert's signature is worked out from the alert; the same alert twice is taken once, and
// no more than unreadKept are taken.
std::optional<UnitUnread> decodeUnread(const QByteArray &body);

// The alert as the unit sent it, from a stored unread entry: without the two members this program
// puts in front, unless the alert carried its own.
AlertObject alertOfUnreadEntry(const AlertObject &entry, const QString &unitId, const QString &unitName);

} // namespace room_messages
} // namespace nubrela
