/*
 * Turns a stored alert row into wording for the screen and into CSV lines for the export.
 * historyTextsOf builds the display strings, and historyCsvLine reuses its plain cells but writes
 * the times itself in ISO form. Labels come from the translate function passed in, and nothing is
 * kept between calls.
 */
#include "app/features/history/alert_history_texts.h"

#include "app/models/csv_text.h"

#include <QDateTime>

namespace nubrela {
namespace {

QString isoTime(const std::optional<qint64> &msecs) {
    // An absent time becomes an empty cell, so the columns after it keep their places.
    if (!msecs) return {};
    // With the offset the time had where it was shown, so the file reads the same in any time zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*msecs);
    // Qt::ISODate writes no offset for a plain local time, hence the conversion: 1700000000000 in
    // a UTC+1 zone gives 2023-11-14T23:13:20+01:00.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

QString historyTimeText(qint64 msecsSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

AlertHistoryTexts historyTextsOf(const AlertHistoryRow &row, const TranslateKey &translate) {
    AlertHistoryTexts wording;
    wording.received = historyTimeText(row.receivedAt);
    wording.systemName = row.systemName;
    wording.device = row.device;
    wording.interfaceName = row.interfaceName;
    wording.state = row.state;
    // A row without a notification time is worded as muted; there is no third case.
    wording.notification =
        row.notifiedAt
            ? translate(QStringLiteral("history_notified_at")).arg(historyTimeText(*row.notifiedAt))
            : translate(QStringLiteral("history_muted"));
    wording.reading = row.readAt
                          ? translate(QStringLiteral("history_read_at")).arg(historyTimeText(*row.readAt))
                          : translate(QStringLiteral("history_unread"));
    return wording;
}

QByteArray historyCsvHeader(const TranslateKey &translate) {
    QStringList cells;
    // The order must match the cells of historyCsvLine, nine in both; a column added here needs
    // its cell there.
    for (const char *key : {"history_column_received", "history_column_system", "history_column_device",
                            "history_column_interface", "history_column_state", "history_column_notified",
                            "history_column_muted", "history_column_read", "history_column_members"})
        cells.append(translate(QString::fromLatin1(key)));
    return csvLine(cells);
}

QByteArray historyCsvLine(const AlertHistoryRow &row, const TranslateKey &translate) {
    const AlertHistoryTexts wording = historyTextsOf(row, translate);
    // The muted cell gets its word only when the notified time before it is empty.
    return csvLine({isoTime(row.receivedAt), wording.systemName, wording.device, wording.interfaceName,
                    wording.state, isoTime(row.notifiedAt),
                    row.notifiedAt ? QString() : translate(QStringLiteral("history_csv_muted")),
                    isoTime(row.readAt), row.membersJson});
}

} // namespace nubrela
