#pragma once

#include "app/models/alert.h"

#include <QString>

namespace nubrela {

// Notification texts follow the operating system's language, not the application's: a
// notification is read outside the application, often by the background task that has no
// application language at all.

// The language code of the process locale, as the environment sets it (LC_ALL, LC_MESSAGES, LANG).
QString systemLanguageCode();

// The Italian text when the language code starts with "it", else the English one.
QString trBg(const QString &italian, const QString &english,
             const QString &languageCode = systemLanguageCode());

// The fixed notification texts by key; a key not in the table gives the key itself.
QString bgLabel(const QString &key, const QString &languageCode = systemLanguageCode());

// Up to three summary lines of "device • interface • state", joined by " | ", with "  +N" for the
// alerts that gave no line; the generic text when no line is left.
QString buildAlertNotificationBody(const AlertList &alerts,
                                   const QString &languageCode = systemLanguageCode());

QString alertNotificationTitle(const QString &systemName, const QString &languageCode = systemLanguageCode());

// A fixed hash of the configuration id, below 2^31: every notification of one system, in every run
// and in the foreground and background alike, carries the same id.
int notificationIdForConfig(const QString &configId);

} // namespace nubrela
