/*
 * Stands in for the real speech service in tests. Each override turns its argument into one line
 * of text and hands it to record, which stores the line and decides success, so a test sets failOn
 * first, runs the code, then reads the calls in order.
 */
#pragma once

#include "app/platform/speech_service.h"

#include <QString>
#include <QStringList>

namespace nubrela::testing {

// Records every call as one line ("rate 1", "speak hello", ...) and answers at once.
class FakeSpeechService final : public SpeechService {
public:
    QCoro::Task<bool> setLanguage(QString languageTag) override {
        co_return record(QStringLiteral("lang ") + languageTag);
    }
    QCoro::Task<bool> setRate(double rate) override { co_return record(QStringLiteral("rate %1").arg(rate)); }
    QCoro::Task<bool> setPitch(double pitch) override {
        co_return record(QStringLiteral("pitch %1").arg(pitch));
    }
    QCoro::Task<bool> setVolume(double volume) override {
        co_return record(QStringLiteral("volume %1").arg(volume));
    }
    QCoro::Task<bool> stop() override { co_return record(QStringLiteral("stop")); }
    QCoro::Task<bool> speak(QString text) override { co_return record(QStringLiteral("speak ") + text); }
    void stopSoon() override { record(QStringLiteral("stop soon")); }

    QStringList calls;
    // With "pitch", "pitch 1" fails and "rate 1" succeeds; left empty, nothing fails.
    QString failOn; // a call starting with this fails

private:
    bool record(const QString &call) {
        // Stored before the verdict, so a failing call is listed too.
        calls.append(call);
        return failOn.isEmpty() || !call.startsWith(failOn);
    }
};

} // namespace nubrela::testing
