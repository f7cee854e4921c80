#pragma once

#include "app/models/alert.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace nubrela {

class AlertListBuilder;

// Distinct alert signatures in the order they first occurred.
using AlertSignatureSet = QStringList;

// One stored unread alert: "systemId" and "systemName" in front, then the alert's own members.
// A QList so that the monitor, the cache and the alerts dialog share one copy of a long list.
using UnreadAlertList = QList<AlertObject>;

// The text forms of "id", "logType", "device", "interface", "state" and "time", joined by "|".
// Two alerts are the same alert exactly when their signatures are equal.
QString alertSignature(const AlertObject &alert);

template <typename Alerts> AlertSignatureSet alertSignatureSet(const Alerts &alerts) {
    AlertSignatureSet set;
    QSet<QString> seen;
    for (const auto &alert : alerts) {
        QString signature = alertSignature(alert);
        if (!seen.contains(signature)) {
            seen.insert(signature);
            set.append(std::move(signature));
        }
    }
    return set;
}

// The stored unread entry for one alert of a system; an alert's own "systemId" or "systemName"
// wins over the system's but keeps the front position.
AlertObject unreadEntryFor(const QString &systemId, const QString &systemName, const AlertObject &alert);
// The same entry, its text packed with the others of the builder.
void appendUnreadEntry(AlertListBuilder &entries, const QString &systemId, const QString &systemName,
                       const AlertObject &alert);

} // namespace nubrela
