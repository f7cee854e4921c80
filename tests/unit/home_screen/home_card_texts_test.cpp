/*
 * Checks the sentences a home card shows for a failed status and for a mute, in English and
 * Italian. Each expected text is built from three things: the real translation table of the
 * language, its locale for dates, and a fixed current time, all bundled by wordsIn. The fixed time
 * keeps the results the same on whatever day the tests run, because the wording depends on whether
 * a moment falls today.
 */
#include "app/features/home/home_card_texts.h"
#include "app/localization/app_localizations.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

const QDateTime kNow(QDate(2024, 5, 2), QTime(9, 30));
const QDateTime kThisMorning(QDate(2024, 5, 2), QTime(8, 2));
// Less than ten hours before kNow, yet on the previous date: the calendar day, not the time
// elapsed, decides whether the text names the day.
const QDateTime kLastNight(QDate(2024, 5, 1), QTime(23, 50));

// The lambda holds its own copy of the table, so the returned words stay usable after the local
// one is gone.
HomeCardWords wordsIn(const char *language) {
    const auto table = AppLocalizations::load(QString::fromLatin1(language));
    EXPECT_TRUE(table);
    return HomeCardWords{
        .translate = [table = *table](const QString &key) { return table.translate(key); },
        .locale = QLocale(QString::fromLatin1(language)),
        .now = kNow,
    };
}

// Every kind of failure the client tells apart, as the card's tooltip and the dialogs show it.
TEST(HomeCardTexts, EachFailureKindInPlainWordsInBothLanguages) {
    using S = ConfigMonitorStatus;
    using K = UnitFailureKind;
    struct Case {
        S status;
        // The second value, where given, is the HTTP status code. It appears in the text for
        // httpStatus and webServerLogin, as in "HTTP 503".
        UnitFailure failure;
        // A null time leaves out the "since" part altogether. With a time of today the text gives
        // the hour alone, with an earlier day the date too.
        QDateTime lastGood;
        const char *en;
        // Italian changes its preposition with the form of the date, "dalle 08:02" but "dal 1 mag
        // alle 23:50", so the two forms cannot share one phrase with only the time swapped in.
        const char *it;
    };
    // clang-format off
    const Case cases[] = {
        {S::unreachable, {K::refused}, kThisMorning,
         "Unreachable since 08:02: connection refused", "Non raggiungibile dalle 08:02: connessione rifiutata"},
        {S::unreachable, {K::refused}, {},
         "Unreachable: connection refused", "Non raggiungibile: connessione rifiutata"},
        {S::unreachable, {K::refused}, kLastNight,
         "Unreachable since 1 May at 23:50: connection refused",
         "Non raggiungibile dal 1 mag alle 23:50: connessione rifiutata"},
        {S::unreachable, {K::hostNotFound}, kThisMorning,
         "Unreachable since 08:02: address not found", "Non raggiungibile dalle 08:02: indirizzo non trovato"},
        {S::unreachable, {K::connectionFailed}, {},
         "Unreachable: connection failed", "Non raggiungibile: connessione non riuscita"},
        {S::unreachable, {K::timedOut}, kThisMorning,
         "Unreachable since 08:02: no answer in time", "Non raggiungibile dalle 08:02: nessuna risposta in tempo"},
        {S::unreachable, {K::tls}, {},
         "Unreachable: secure connection (TLS) failed", "Non raggiungibile: connessione sicura (TLS) non riuscita"},
        {S::unreachable, {K::httpStatus, 503}, {},
         "Unreachable: the unit answered HTTP 503", "Non raggiungibile: la centrale ha risposto HTTP 503"},
        {S::unreachable, {K::webServerLogin, 401}, {},
         "Unreachable: the web server refused its login (HTTP 401)",
         "Non raggiungibile: il server web ha rifiutato l'accesso (HTTP 401)"},
        {S::certificateChanged, {K::certificateChanged}, kThisMorning,
         "Certificate changed since 08:02: the unit's address presented another key than the trusted one; nothing was sent",
         "Certificato cambiato dalle 08:02: all'indirizzo della centrale ha risposto un'altra chiave, non quella attendibile; non è stato inviato nulla"},
        {S::wrongLogin, {K::wrongLogin}, kThisMorning,
         "Login refused since 08:02: wrong user name or password",
         "Accesso rifiutato dalle 08:02: nome utente o password errati"},
        {S::notEnabled, {K::notEnabled}, {},
         "Not enabled: the web service is not enabled on the unit",
         "Non abilitato: il servizio web non è abilitato sulla centrale"},
        {S::unknown, {K::unexpectedAnswer}, {},
         "Status unknown: unexpected answer", "Stato sconosciuto: risposta inattesa"},
        {S::unknown, {K::badAddress}, {},
         "Status unknown: the address is not valid", "Stato sconosciuto: l'indirizzo non è valido"},
        {S::ok, {K::none}, kThisMorning, "", ""},
    };
    // clang-format on
    const HomeCardWords en = wordsIn("en");
    const HomeCardWords it = wordsIn("it");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.en);
        // The expected texts are decoded as UTF-8 because the Italian ones hold letters outside
        // ASCII, such as è. For the ok status both are empty, even though a last good time is
        // given.
        EXPECT_EQ(statusReasonText(c.status, c.failure, c.lastGood, en), QString::fromUtf8(c.en));
        EXPECT_EQ(statusReasonText(c.status, c.failure, c.lastGood, it), QString::fromUtf8(c.it));
    }
}

// A mute's end is worded by the same rule as the failures, but looking forward from kNow: the hour
// alone for today, the day as well for a later date.
TEST(HomeCardTexts, AMuteSaysUntilWhen) {
    const HomeCardWords en = wordsIn("en");
    const HomeCardWords it = wordsIn("it");
    const AlertMutes::Mute untilLunch{QDateTime(QDate(2024, 5, 2), QTime(13, 30))};
    // Only 16 hours after kNow but past midnight, so the day must be named.
    const AlertMutes::Mute untilTomorrow{QDateTime(QDate(2024, 5, 3), QTime(1, 30))};
    // A mute without an end time lasts until the user lifts it, and has a sentence of its own.
    const AlertMutes::Mute untilUnmuted{};
    EXPECT_EQ(muteText(untilLunch, en), QStringLiteral("Muted until 13:30"));
    EXPECT_EQ(muteText(untilLunch, it), QStringLiteral("Silenziato fino alle 13:30"));
    EXPECT_EQ(muteText(untilTomorrow, en), QStringLiteral("Muted until 3 May at 01:30"));
    EXPECT_EQ(muteText(untilTomorrow, it), QStringLiteral("Silenziato fino al 3 mag alle 01:30"));
    EXPECT_EQ(muteText(untilUnmuted, en), QStringLiteral("Muted until you unmute it"));
    EXPECT_EQ(muteText(untilUnmuted, it), QStringLiteral("Silenziato fino alla riattivazione"));
}

} // namespace
} // namespace nubrela
