#pragma once

#include <QLoggingCategory>
#include <QString>

namespace nubrela {

// One category per layer, "nubrela.<layer>". Warnings and worse are on by default; the rest is
// switched on for a support session with QT_LOGGING_RULES, e.g. "nubrela.service.info=true" or
// "nubrela.*=true". No line in any of them may carry a secret: no password, PIN, authorization
// header, request address with its query, configuration list or alert-sync fingerprint.
Q_DECLARE_LOGGING_CATEGORY(lcService)     // nubrela.service: every exchange with a unit, how it ended
Q_DECLARE_LOGGING_CATEGORY(lcMonitoring)  // nubrela.monitoring: cycles, notifications, badge
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)    // nubrela.platform: stores, D-Bus services, sound
Q_DECLARE_LOGGING_CATEGORY(lcProviders)   // nubrela.providers: loading and saving the list, PIN, language
Q_DECLARE_LOGGING_CATEGORY(lcScreens)     // nubrela.screens: start-up, export and import, settings
Q_DECLARE_LOGGING_CATEGORY(lcConsole)     // nubrela.console: the web console and its speech
Q_DECLARE_LOGGING_CATEGORY(lcHost)        // nubrela.host: the program around the application
Q_DECLARE_LOGGING_CATEGORY(lcControlRoom) // nubrela.controlroom: the broker connection, the watcher

// What the exception now being handled says, for a log line. A JSON library error gives only its
// number: its text may quote the data it was reading, and that data may hold passwords.
QString currentExceptionText();

} // namespace nubrela
