/*
 * Pins the exact texts derived from alerts: the signature by which they are compared, the entry
 * kept in the unread list, and the title, body and id of a notification. Signature and entry
 * belong together, since an entry must give the same signature as the alert it was made from.
 * Apart from reading the system language, the functions work from their arguments alone, so the
 * larger groups are tables of input and expected text.
 */
#include "monitoring_fixtures.h"

#include "app/models/json_text.h"
#include "app/monitoring/alert_signature.h"
#include "app/monitoring/notification_texts.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using testing::alert;

// A signature is id, logType, device, interface, state and time, in that order whatever the order
// in the alert, joined by five bars. A missing member leaves its place empty, so
// {"id":5,"device":"D","state":"ON"} gives 5||D||ON| and the bars still tell the places apart.
TEST(AlertSignature, TextFormsInTheirFixedOrder) {
    struct Case {
        const char *name;
        const char *alert;
        const char *want;
    };
    // clang-format off
    const Case cases[] = {
        {"missing members are empty", R"({"id":5,"device":"D","state":"ON"})", "5||D||ON|"},
        {"none of the six", R"({"other":1})", "|||||"},
        {"logType comes second",
         R"({"time":"t","state":"s","interface":"i","device":"d","logType":"L","id":"a"})", "a|L|d|i|s|t"},
        {"strings are not trimmed", R"({"device":" D "})", "|| D |||"},
        {"a bar inside is not escaped", R"({"device":"a|b"})", "||a|b|||"},
        {"true, null, a float", R"({"id":true,"logType":null,"device":1.5})", "true||1.5|||"},
        {"arrays and objects by their compact text", R"({"id":[1, 2],"device":{"a": 1}})",
         "[1,2]||{\"a\":1}|||"},
        {"no time ends with a bar", R"({"id":7,"logType":"A","device":"D","interface":"I","state":"S"})",
         "7|A|D|I|S|"},
        {"escapes undone", R"({"device":"a\"b\\c\u00e8","state":"\u0041"})", "||a\"b\\c\u00e8||A|"},
        {"a name written with an escape", R"({"i\u0064":"esc"})", "esc|||||"},
        {"brackets inside strings of a nested value", R"({"id":{"x":"}|,]"},"device":"D"})",
         "{\"x\":\"}|,]\"}||D|||"},
        {"non-ASCII as it stands", "{\"device\":\"Porta \u00e8 \xe8\xad\xa6\"}", "||Porta \u00e8 \xe8\xad\xa6|||"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alertSignature(alert(c.alert)), QString::fromUtf8(c.want));
    }
}

TEST(AlertSignature, SetKeepsFirstOccurrenceOrderAndOtherMembersDoNotCount) {
    const AlertList alerts{alert(R"({"id":2})"), alert(R"({"id":1,"extra":"x"})"),
                           alert(R"({"id":2,"extra":"y"})"), alert(R"({"id":1})")};
    // The ids come as 2, 1, 2, 1 and leave as 2, 1. The member "extra" is not part of the
    // signature, so it does not make an alert a different one.
    EXPECT_EQ(alertSignatureSet(alerts), (QStringList{QStringLiteral("2|||||"), QStringLiteral("1|||||")}));
}

// An entry starts with systemId and systemName, then the alert's members in their own order. If
// the alert has one of the two itself, its value, even null, moves to the front place and is not
// repeated further on.
TEST(UnreadEntry, SystemMembersInFrontAndAnAlertsOwnValueWins) {
    struct Case {
        const char *name;
        const char *systemName;
        const char *alert;
        const char *want;
    };
    // clang-format off
    const Case cases[] = {
        {"the system's members in front", "Centrale", R"({"id":1,"device":"D"})",
         R"({"systemId":"cfg","systemName":"Centrale","id":1,"device":"D"})"},
        {"the alert's own name wins, in front", "Centrale", R"({"id":1,"systemName":"Own","device":"D"})",
         R"({"systemId":"cfg","systemName":"Own","id":1,"device":"D"})"},
        {"the alert's own null id wins", "Centrale", R"({"systemId":null,"id":1})",
         R"({"systemId":null,"systemName":"Centrale","id":1})"},
        {"a system name that needs escaping", "Sala \"A\" \u00e8\\", R"({"id":1})",
         "{\"systemId\":\"cfg\",\"systemName\":\"Sala \\\"A\\\" \u00e8\\\\\",\"id\":1}"},
        {"an empty alert", "", "{}", R"({"systemId":"cfg","systemName":""})"},
        {"members with escapes and nesting stay as they were",
         "C", R"({"de\"v":"a\nb","x":{"systemId":"inner"},"y":[1,"}"]})",
         R"({"systemId":"cfg","systemName":"C","de\"v":"a\nb","x":{"systemId":"inner"},"y":[1,"}"]})"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AlertObject entry =
            unreadEntryFor(QStringLiteral("cfg"), QString::fromUtf8(c.systemName), alert(c.alert));
        // Compared as text, so that the order of the members and the escapes inside nested values
        // count too.
        EXPECT_EQ(entry.compactJson(), QString::fromUtf8(c.want));
        // The two added members are not among the six of the signature. Entries can therefore be
        // found in the unread list by the signature of the original alert.
        EXPECT_EQ(alertSignature(entry), alertSignature(alert(c.alert)));
    }
}

// At most three lines are shown, joined by " | ", and "+N" counts the alerts without a line, be
// they blank or beyond the third: five full alerts give 5 - 3 = +2, three with a blank one give 3
// - 2 = +1. With no line at all the generic text takes over, without a count.
TEST(NotificationBody, SummaryLinesAndTheGenericText) {
    const char *full = R"({"device":"Sensore 3","interface":"Zona 1","state":"ALLARME"})";
    const QString line = QStringLiteral("Sensore 3 \u2022 Zona 1 \u2022 ALLARME");
    struct Case {
        const char *name;
        AlertList alerts;
        const char *language;
        QString want;
    };
    // clang-format off
    const Case cases[] = {
        {"one alert", {alert(full)}, "it", line},
        {"no alerts, Italian", {}, "it", QStringLiteral("Sono presenti delle allerte negli ultimi 10 secondi.")},
        {"a blank alert, English",
         {alert(R"({"device":"  ","interface":null})")},
         "en",
         QStringLiteral("There are alerts in the last 10 seconds.")},
        {"German system language gets English",
         {alert(R"({"id":1})")},
         "de",
         QStringLiteral("There are alerts in the last 10 seconds.")},
        {"four alerts: three lines and +1",
         {alert(full), alert(full), alert(full), alert(full)},
         "en",
         line + QStringLiteral(" | ") + line + QStringLiteral(" | ") + line + QStringLiteral("  +1")},
        {"the second of three is blank",
         {alert(full), alert(R"({"state":""})"), alert(full)},
         "en",
         line + QStringLiteral(" | ") + line + QStringLiteral("  +1")},
        {"five alerts: +2",
         {alert(full), alert(full), alert(full), alert(full), alert(full)},
         "en",
         line + QStringLiteral(" | ") + line + QStringLiteral(" | ") + line + QStringLiteral("  +2")},
        {"trimmed, non-text values, empty parts dropped",
         {alert(R"({"device":"  D  ","state":3})")},
         "en",
         QStringLiteral("D \u2022 3")},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildAlertNotificationBody(c.alerts, QString::fromUtf8(c.language)), c.want);
    }
}

TEST(NotificationTitle, ByTheSystemLanguage) {
    EXPECT_EQ(alertNotificationTitle(QStringLiteral("Centrale"), QStringLiteral("it")),
              QStringLiteral("Allerta: Centrale"));
    // The language code is matched without regard to case, and a language other than Italian falls
    // back to English.
    EXPECT_EQ(alertNotificationTitle(QStringLiteral("Centrale"), QStringLiteral("IT")),
              QStringLiteral("Allerta: Centrale"));
    EXPECT_EQ(alertNotificationTitle(QStringLiteral("Centrale"), QStringLiteral("en")),
              QStringLiteral("Alert: Centrale"));
    EXPECT_EQ(alertNotificationTitle(QStringLiteral("Centrale"), QStringLiteral("de")),
              QStringLiteral("Alert: Centrale"));
    EXPECT_EQ(bgLabel(QStringLiteral("alert_notification_channel_name"), QStringLiteral("it")),
              QStringLiteral("Allerta Nubrela"));
    // An unknown key comes back as it is, so a missing label shows up as its key and not as an
    // empty text.
    EXPECT_EQ(bgLabel(QStringLiteral("no_such_key"), QStringLiteral("it")), QStringLiteral("no_such_key"));
}

TEST(NotificationTexts, FollowTheSystemLocaleNotTheApplicationsDefault) {
    const QString before = systemLanguageCode();
    // The default locale belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const QLocale previous;
    // The default is set to a language other than the system's; with the same one, a function that
    // wrongly read the default would still pass.
    QLocale::setDefault(QLocale(before == QStringLiteral("it") ? QLocale::English : QLocale::Italian));
    EXPECT_EQ(systemLanguageCode(), before);
    QLocale::setDefault(previous);
}

TEST(NotificationId, AFixedHashBelowTwoToThe31) {
    // A literal value, because a hash seeded anew in each process, as Qt's qHash is for strings,
    // would give one system another id after a restart.
    EXPECT_EQ(notificationIdForConfig(QStringLiteral("abc")),
              440920331); // the same in every run and every build
    EXPECT_EQ(notificationIdForConfig(QStringLiteral("6f1c2a34-7d1e-4b8a-9c3e-2b1f0a9d8e7c")),
              notificationIdForConfig(QStringLiteral("6f1c2a34-7d1e-4b8a-9c3e-2b1f0a9d8e7c")));
    EXPECT_NE(notificationIdForConfig(QStringLiteral("a")), notificationIdForConfig(QStringLiteral("b")));
    // The id is a signed int, so the hash must be brought into the range from 0 to 2^31 - 1, for
    // the empty and the non-ASCII text as well.
    for (const char *id : {"", "x", "6f1c2a34-7d1e-4b8a-9c3e-2b1f0a9d8e7c", "\xc3\xa8"})
        EXPECT_GE(notificationIdForConfig(QString::fromUtf8(id)), 0);
}

} // namespace
} // namespace nubrela
