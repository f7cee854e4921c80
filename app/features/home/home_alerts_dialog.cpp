/*
 * Builds the content of the unread alerts dialog from a list of alerts, with translated labels and
 * the values as trimmed text.
 */
#include "app/features/home/home_alerts_dialog.h"

#include <array>

namespace nubrela {

AlertsDialogContent alertsDialogContent(const UnreadAlertList &alerts, const QString &systemName,
                                        const std::function<QString(const QString &key)> &translate) {
    struct Line {
        const char *member;
        const char *labelKey;
    };
    // The table fixes the order of the lines in each box and pairs an alert's member with the key
    // of its label.
    static constexpr std::array lines{Line{"device", "alert_device"}, Line{"interface", "alert_interface"},
                                      Line{"state", "alert_state"}, Line{"time", "alert_time"}};

    AlertsDialogContent content;
    content.title = translate(QStringLiteral("active_alerts_title"));
    content.systemName = systemName;
    content.okText = translate(QStringLiteral("ok"));
    for (const AlertObject &alert : alerts) {
        AlertBox box;
        for (const Line &line : lines) {
            const QString value = alert.memberText(line.member).value_or(QString()).trimmed();
            if (!value.isEmpty()) box.append(AlertLine{translate(QString::fromLatin1(line.labelKey)), value});
        }
        // A box is added even when all its lines were left out, so the boxes still match the
        // alerts one to one.
        content.boxes.append(box);
    }
    return content;
}

} // namespace nubrela
