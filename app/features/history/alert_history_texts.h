#pragma once

#include "app/platform/alert_history.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace nubrela {

// One history row as the screen and the export show it.
struct AlertHistoryTexts {
    QString received;
    QString systemName;
    QString device;
    QString interfaceName;
    QString state;
    QString notification; // notified when, or held by a mute
    QString reading;      // read when, or unread
};

using TranslateKey = std::function<QString(const QString &key)>;

// Times in the operator's time zone, to the second.
QString historyTimeText(qint64 msecsSinceEpoch);
AlertHistoryTexts historyTextsOf(const AlertHistoryRow &row, const TranslateKey &translate);

// The export's header line and one line per row: the shown columns, then the times in ISO 8601
// with their offset and the alert's members as the unit sent them.
QByteArray historyCsvHeader(const TranslateKey &translate);
QByteArray historyCsvLine(const AlertHistoryRow &row, const TranslateKey &translate);

} // namespace nubrela
