#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QPointer>

namespace nubrela {

class SpeechService;

// What the console page asks to be spoken, relayed to the text-to-speech service: the page's own
// speech interface is replaced by a script that sends each request here. Both sequences stop
// without touching tts once owner (the screen that owns it) is gone.

// The arguments the page passed, in order. Anything malformed is ignored, and a failing service
// call ends the handling of that message silently.
QCoro::Task<> handleSpeechMessage(SpeechService &tts, QPointer<QObject> owner, QJsonArray arguments);
// The defaults until the first "speak" sets everything itself.
QCoro::Task<> configureTts(SpeechService &tts, QPointer<QObject> owner);

} // namespace nubrela
