/*
 * Carries speech requests from the page to the speech service, one awaited call at a time. A
 * message is first reduced to an action, a text and numbers within range; a "speak" then sets
 * language, rate, pitch and volume, stops the current speech and speaks. Each step runs only if
 * the one before it succeeded and the owner still exists.
 */
#include "app/features/console/speech_relay.h"

#include "app/platform/speech_service.h"

#include <QJsonObject>

#include <algorithm>

namespace nubrela {

namespace {

// A value that is not a JSON number (a numeric string included) counts as absent.
double numberOr(const QJsonObject &message, const char *field, double fallback, double low, double high) {
    const QJsonValue value = message.value(QLatin1String(field));
    return std::clamp(value.isDouble() ? value.toDouble() : fallback, low, high);
}

// An absent field, an array or an object gives an empty string, which as an action matches nothing
// and as a text counts as blank.
QString textOf(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return QString::number(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null: return QStringLiteral("null");
    default: return {};
    }
}

} // namespace

QCoro::Task<> handleSpeechMessage(SpeechService &tts, QPointer<QObject> owner, QJsonArray arguments) {
    if (arguments.isEmpty() || !arguments.first().isObject()) co_return;
    const QJsonObject message = arguments.first().toObject();
    const QString action = textOf(message.value(QLatin1String("action")));

    // A pause is a full stop: nothing is kept here to resume from.
    if (action == QLatin1String("cancel") || action == QLatin1String("pause")) {
        co_await tts.stop();
        co_return;
    }
    if (action != QLatin1String("speak")) co_return;

    const QString text = textOf(message.value(QLatin1String("text")));
    // A blank request must not cut off what is being spoken.
    if (text.trimmed().isEmpty()) co_return;
    // Every argument is made before its co_await: GCC 12 mishandles temporaries inside one.
    const QJsonValue langField = message.value(QLatin1String("lang"));
    // Only an absent language takes the default; one that is present is passed on as textOf
    // renders it.
    const QString lang = langField.isUndefined() ? QStringLiteral("it-IT") : textOf(langField);
    const double rate = numberOr(message, "rate", 1.0, 0.0, 1.0);
    const double pitch = numberOr(message, "pitch", 1.0, 0.5, 2.0);
    const double volume = numberOr(message, "volume", 1.0, 0.0, 1.0);
    bool ok = co_await tts.setLanguage(lang);
    if (!ok || !owner) co_return;
    ok = co_await tts.setRate(rate);
    if (!ok || !owner) co_return;
    ok = co_await tts.setPitch(pitch);
    if (!ok || !owner) co_return;
    ok = co_await tts.setVolume(volume);
    if (!ok || !owner) co_return;
    // Stopping comes after the settings, so a request that fails on one of them leaves the current
    // speech running.
    ok = co_await tts.stop();
    if (!ok || !owner) co_return;
    co_await tts.speak(text);
}

QCoro::Task<> configureTts(SpeechService &tts, QPointer<QObject> owner) {
    bool ok = co_await tts.setVolume(1.0);
    if (!ok || !owner) co_return;
    ok = co_await tts.setRate(0.5);
    if (!ok || !owner) co_return;
    co_await tts.setPitch(1.0);
}

} // namespace nubrela
