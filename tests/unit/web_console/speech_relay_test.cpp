/*
 * Checks which text-to-speech calls a JSON speech message leads to, and in what order. A helper
 * parses the JSON, waitFor runs the relay's coroutine to its end, and the list of calls recorded
 * by the fake service is compared with the expected one. Setting failOn makes one kind of call
 * fail, which shows that the calls after it are not made.
 */
#include "app/features/console/speech_relay.h"
#include "tests/unit/web_console/fake_speech_service.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// Malformed JSON parses to a null document whose array() is empty, so a typo in a case acts like a
// message with no arguments, and a case that expects no calls would still pass.
QJsonArray arguments(const char *json) {
    return QJsonDocument::fromJson(json).array();
}

TEST(SpeechRelay, MessagesBecomeServiceCalls) {
    struct Case {
        const char *name;
        const char *arguments;
        QStringList calls;
    };
    // Settings come first, then a stop, then the text. The text is passed on untrimmed: the two
    // spaces after "speak" are the separator and the leading space of " ciao ".
    const QStringList spoken{QStringLiteral("lang en-GB"), QStringLiteral("rate 0.4"),
                             QStringLiteral("pitch 1.5"),  QStringLiteral("volume 0.7"),
                             QStringLiteral("stop"),       QStringLiteral("speak  ciao ")};
    // clang-format off
    const Case cases[] = {
        {"speak with every field", R"([{"action":"speak","text":" ciao ","lang":"en-GB","rate":0.4,"pitch":1.5,"volume":0.7}])",
         spoken},
        {"clamped", R"([{"action":"speak","text":"x","lang":"it-IT","rate":1.5,"pitch":0.1,"volume":-1}])",
         {QStringLiteral("lang it-IT"), QStringLiteral("rate 1"), QStringLiteral("pitch 0.5"), QStringLiteral("volume 0"), QStringLiteral("stop"), QStringLiteral("speak x")}},
        {"defaults, a numeric string is not a number", R"([{"action":"speak","text":"x","rate":"0.3","pitch":null}])",
         {QStringLiteral("lang it-IT"), QStringLiteral("rate 1"), QStringLiteral("pitch 1"), QStringLiteral("volume 1"), QStringLiteral("stop"), QStringLiteral("speak x")}},
        {"blank text is ignored", R"([{"action":"speak","text":"   ","lang":"it-IT"}])", {}},
        {"missing text is ignored", R"([{"action":"speak"}])", {}},
        {"cancel stops", R"([{"action":"cancel"}])", {QStringLiteral("stop")}},
        {"pause stops", R"([{"action":"pause"}])", {QStringLiteral("stop")}},
        {"resume is ignored", R"([{"action":"resume"}])", {}},
        {"unknown action", R"([{"action":"shout","text":"x"}])", {}},
        {"no action", R"([{"text":"x"}])", {}},
        {"first argument not an object", R"(["speak", {"action":"speak","text":"x"}])", {}},
        {"no arguments", R"([])", {}},
    };
    // clang-format on
    QObject owner;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case, so that calls starts empty and holds this message's calls
        // only.
        testing::FakeSpeechService tts;
        QCoro::waitFor(handleSpeechMessage(tts, &owner, arguments(c.arguments)));
        EXPECT_EQ(tts.calls, c.calls);
    }
}

TEST(SpeechRelay, AFailingCallEndsTheMessage) {
    QObject owner;
    testing::FakeSpeechService tts;
    tts.failOn = QStringLiteral("pitch");
    QCoro::waitFor(handleSpeechMessage(tts, &owner, arguments(R"([{"action":"speak","text":"x"}])")));
    // The failing call is itself recorded, so the list ends with pitch; volume, stop and speak do
    // not follow.
    EXPECT_EQ(tts.calls, (QStringList{QStringLiteral("lang it-IT"), QStringLiteral("rate 1"),
                                      QStringLiteral("pitch 1")}));
}

TEST(SpeechRelay, DefaultsAreVolumeRateThenPitch) {
    QObject owner;
    testing::FakeSpeechService tts;
    QCoro::waitFor(configureTts(tts, &owner));
    // The starting rate is 0.5, whereas a speak message that gives no usable rate sets it to 1.
    EXPECT_EQ(tts.calls, (QStringList{QStringLiteral("volume 1"), QStringLiteral("rate 0.5"),
                                      QStringLiteral("pitch 1")}));
    testing::FakeSpeechService failing;
    failing.failOn = QStringLiteral("volume");
    QCoro::waitFor(configureTts(failing, &owner));
    EXPECT_EQ(failing.calls, QStringList{QStringLiteral("volume 1")});
}

} // namespace
} // namespace nubrela
