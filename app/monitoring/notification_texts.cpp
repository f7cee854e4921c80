/*
 * Builds the wording and the id of alert notifications. Fixed texts come from a small table
 * holding an Italian and an English form, and the language code passed in picks between them. The
 * body condenses an alert list into a few lines and falls back to a fixed text when the alerts
 * yield nothing to show.
 */
#include "app/monitoring/notification_texts.h"

#include <QLocale>
#include <QStringList>

#include <array>

namespace nubrela {
namespace {

struct Label {
    const char *key;
    const char *italian;
    const char *english;
};

constexpr std::array labels{
    Label{"alert_notification_title_prefix", "Allerta", "Alert"},
    Label{"alert_notification_generic", "Sono presenti delle allerte negli ultimi 10 secondi.",
          "There are alerts in the last 10 seconds."},
    Label{"alert_notification_channel_name", "Allerta Nubrela", "Nubrela Alerts"},
    Label{"alert_notification_channel_description", "Notifiche allerte sensori",
          "Device alert notifications"},
};

QString trimmedMemberText(const AlertObject &alert, const char *member) {
    return alert.memberText(member).value_or(QString()).trimmed();
}

} // namespace

QString systemLanguageCode() {
    // QLocale::system(), not QLocale(): the application may have made its own language the default.
    const QString name = QLocale::system().name(); // "it_IT", "de_DE", "C"
    // "it_IT" gives "it"; a name without an underscore, such as "C", is kept whole and gives "c",
    // which selects English.
    return name.section(u'_', 0, 0).toLower();
}

QString trBg(const QString &italian, const QString &english, const QString &languageCode) {
    return languageCode.toLower().startsWith(u"it") ? italian : english;
}

QString bgLabel(const QString &key, const QString &languageCode) {
    for (const Label &label : labels) {
        if (key == QLatin1String(label.key))
            return trBg(QString::fromUtf8(label.italian), QString::fromUtf8(label.english), languageCode);
    }
    return key;
}

QString buildAlertNotificationBody(const AlertList &alerts, const QString &languageCode) {
    QString generic = bgLabel(QStringLiteral("alert_notification_generic"), languageCode);
    if (alerts.empty()) return generic;

    QStringList lines;
    // Caps the alerts looked at, not the lines produced: a fourth alert is not tried when one of
    // the first three turns out blank.
    const std::size_t summarised = std::min<std::size_t>(alerts.size(), 3);
    for (std::size_t i = 0; i < summarised; ++i) {
        QStringList parts;
        for (const char *member : {"device", "interface", "state"}) {
            // A missing member and one of blanks both come back empty and are left out, so no
            // stray separator appears: device "Door" and state "open" without an interface give
            // "Door • open".
            const QString text = trimmedMemberText(alerts[i], member);
            if (!text.isEmpty()) parts.append(text);
        }
        if (!parts.isEmpty()) lines.append(parts.join(QStringLiteral(" \u2022 ")));
    }
    if (lines.isEmpty()) return generic;

    QString body = lines.join(QStringLiteral(" | "));
    // Counted against the lines, not the alerts looked at: five alerts with one blank among the
    // first three give two lines and "+3".
    const qsizetype extra = qsizetype(alerts.size()) - lines.size();
    if (extra > 0) body += QStringLiteral("  +") + QString::number(extra);
    return body;
}

QString alertNotificationTitle(const QString &systemName, const QString &languageCode) {
    return bgLabel(QStringLiteral("alert_notification_title_prefix"), languageCode) + QStringLiteral(": ") +
           systemName;
}

int notificationIdForConfig(const QString &configId) {
    // 32-bit FNV-1a over the UTF-8 bytes: stable across runs and builds, unlike qHash.
    quint32 hash = 2166136261u;
    for (const char byte : configId.toUtf8()) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would change the upper bits of the hash.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    // Clearing the top bit keeps the id from being negative as an int.
    return int(hash & 0x7FFFFFFFu);
}

} // namespace nubrela
