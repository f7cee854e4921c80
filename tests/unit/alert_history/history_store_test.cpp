// The alert history in the alert database: one row per alert, the layout's migration, the search
// and the filters, paging, read marks and the removal by age.
#include "history_fixture.h"

#include "app/platform/alert_history_queries.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

using namespace nubrela;
using namespace nubrela::testing;

namespace {

// The store is driven through the fixture's record(), page() and devices(), each asynchronous call
// being waited for before the next step. What the history does not report itself, such as the word
// index's own rows or the layout number, is read by an Aside, which runs SQL on the same database
// file. Rows come back newest first and many checks pick them by position, so the order in which a
// test records its alerts matters. The layout tests do without the fixture: they build an older
// database by hand, pass it to AlertDatabase::prepare and look at what it made of it.
constexpr qint64 kDay = 24 * 3600 * 1000;
// A fixed time instead of the clock, so that expected values can be written out: kNowMs - 60'000
// is 1799999940000, which one search below types as a word.
constexpr qint64 kNowMs = 1'800'000'000'000;

using HistoryStoreTest = HistoryFixture;

// System id and signature together identify an alert. Recording the pair again succeeds but
// changes nothing: the later received time and the new system name are both dropped, and the first
// record stands.
TEST_F(HistoryStoreTest, AnAlertRecordedAgainStaysOneRow) {
    const AlertHistoryRecord first = alert(QStringLiteral("s1"), QStringLiteral("Door"),
                                           QStringLiteral("Zone 1"), QStringLiteral("OPEN"), kNowMs);
    ASSERT_TRUE(record({first}));
    // The copy keeps the system id and signature, which makes it the same alert; only fields
    // outside that pair are changed.
    AlertHistoryRecord again = first;
    again.receivedAt = kNowMs + 10'000;
    again.systemName = QStringLiteral("Renamed");
    // The repeated alert and a new one go in together, so this also shows that a repeat does not
    // stop the rest of its batch.
    ASSERT_TRUE(record({again, alert(QStringLiteral("s2"), QStringLiteral("Door"), QStringLiteral("Zone 1"),
                                     QStringLiteral("OPEN"), kNowMs)}));

    const AlertHistoryPage all = page();
    ASSERT_TRUE(all.ok);
    ASSERT_EQ(all.rows.size(), 2); // the same signature on another system is another alert
    // Both stored rows were received at kNowMs, so their order follows from the recording: the row
    // of s2 went in last and stands at 0, that of s1 at 1.
    const AlertHistoryRow &kept = all.rows.at(1);
    EXPECT_EQ(kept.systemId, QStringLiteral("s1"));
    EXPECT_EQ(kept.systemName, QStringLiteral("Name of s1"));
    EXPECT_EQ(kept.receivedAt, kNowMs);
    // The five milliseconds come from the fixture's alert(); this test sets no notified time of
    // its own.
    EXPECT_EQ(kept.notifiedAt, kNowMs + 5);
    EXPECT_FALSE(kept.muted);
    EXPECT_EQ(kept.membersJson, first.membersJson);
    EXPECT_EQ(kept.device, QStringLiteral("Door"));
    EXPECT_EQ(kept.interfaceName, QStringLiteral("Zone 1"));
    EXPECT_EQ(kept.state, QStringLiteral("OPEN"));
}

// What a batch of the unread lists' commit can carry: plain inserts of alerts and of reads.
TEST_F(HistoryStoreTest, PlainInsertsOfAnAlertAgainAndOfAReadNeedNoStatementOfTheirOwn) {
    ASSERT_TRUE(record({alert(QStringLiteral("s1"), QStringLiteral("Door"), QStringLiteral("Zone 1"),
                              QStringLiteral("OPEN"), kNowMs)}));
    // Taken from the stored row, so that both inserts below name exactly the alert already in the
    // history.
    const QString signature = page().rows.at(0).signature;
    {
        // The block ends this second connection before the history is read again.
        Aside aside(databasePath());
        // The statement has no OR IGNORE or ON CONFLICT, yet it has to succeed although the pair
        // is already stored. Its received_at of 1 is a marker: had it replaced the row, the check
        // for kNowMs further down would fail.
        const QString insert =
            QStringLiteral("INSERT INTO alert_history (system_id, system_name, members, signature, "
                           "received_at, notified_at, muted) VALUES ('s1', 'S', '{}', '%1', 1, 1, 0)")
                .arg(signature);
        EXPECT_TRUE(aside.exec(insert));
        EXPECT_TRUE(
            aside.exec(QStringLiteral("INSERT INTO alert_history_reads (system_id, signature, read_at) "
                                      "VALUES ('s1', '%1', 77)")
                           .arg(signature)));
        // The insert of the read succeeded but left no row here. Its effect is on the alert
        // instead, whose readAt is 77 below, so alert_history_reads takes inserts without keeping
        // them.
        EXPECT_EQ(aside.value(QStringLiteral("SELECT count(*) FROM alert_history_reads")).toInt(), 0);
    }
    const AlertHistoryPage all = page();
    ASSERT_EQ(all.rows.size(), 1);
    EXPECT_EQ(all.rows.at(0).receivedAt, kNowMs);
    EXPECT_EQ(all.rows.at(0).readAt, 77);
}

// The last argument of alert() is false here, which makes an alert without a notified time. The
// stored row must then say muted, and its notifiedAt must stay empty instead of becoming zero.
TEST_F(HistoryStoreTest, AnAlertHeldByAMuteIsRecordedAsMuted) {
    ASSERT_TRUE(record({alert(QStringLiteral("s1"), QStringLiteral("Door"), QStringLiteral("Zone 1"),
                              QStringLiteral("OPEN"), kNowMs, false)}));
    // value(0) gives a default row when the page is empty, where at(0) would stop the whole test
    // program or read past the end.
    const AlertHistoryRow row = page().rows.value(0);
    EXPECT_TRUE(row.muted);
    EXPECT_FALSE(row.notifiedAt);
}

TEST_F(HistoryStoreTest, MembersThatAreNotJsonAreKeptThoughNotSearchable) {
    AlertHistoryRecord broken = alert(QStringLiteral("s1"), QStringLiteral("Door"), QStringLiteral("Zone 1"),
                                      QStringLiteral("OPEN"), kNowMs);
    // The JSON breaks off inside a string, so nothing can be parsed from it. Recording must still
    // succeed and give back the text unchanged.
    broken.membersJson = QStringLiteral("{\"device\":\"Door");
    ASSERT_TRUE(record({broken}));
    EXPECT_EQ(page().rows.value(0).membersJson, broken.membersJson);
    // Removal has to cope with such a row as well, although no words could be taken from it. The
    // bound is exclusive, so kNowMs + 1 is the smallest one that takes an alert received at
    // kNowMs.
    ASSERT_TRUE(QCoro::waitFor(history->removeReceivedBefore(kNowMs + 1)));
    EXPECT_TRUE(page().rows.isEmpty());
}

// Marking again is no error, but the time of the first read stays: + 100 is kept and + 900
// ignored. A mark applies to the pair of system and signature, so naming a signature under a
// system that does not hold it succeeds and changes no row.
TEST_F(HistoryStoreTest, ReadingMarksTheFirstReadOnly) {
    ASSERT_TRUE(record({alert(QStringLiteral("s1"), QStringLiteral("Door"), QStringLiteral("Zone 1"),
                              QStringLiteral("OPEN"), kNowMs),
                        alert(QStringLiteral("s1"), QStringLiteral("Window"), QStringLiteral("Zone 2"),
                              QStringLiteral("OPEN"), kNowMs)}));
    // Door was recorded before Window at the same time, so it is the older row, at position 1.
    const QString door = page().rows.at(1).signature;
    ASSERT_TRUE(QCoro::waitFor(history->markRead(QStringLiteral("s1"), {door}, kNowMs + 100)));
    ASSERT_TRUE(QCoro::waitFor(history->markRead(QStringLiteral("s1"), {door}, kNowMs + 900)));
    ASSERT_TRUE(
        QCoro::waitFor(history->markRead(QStringLiteral("s2"), {page().rows.at(0).signature}, kNowMs)));
    const AlertHistoryPage all = page();
    EXPECT_EQ(all.rows.at(1).readAt, kNowMs + 100);
    EXPECT_FALSE(all.rows.at(0).readAt); // another system's read does not touch it
}

// 25 alerts in pages of ten come as 10, 10 and 5, and the short page ends the loop. With 20 alerts
// a third, empty page would end it, before constLast() is reached.
TEST_F(HistoryStoreTest, PagesFollowEachOtherNewestFirstWithoutGapsOrRepeats) {
    QList<AlertHistoryRecord> records;
    for (int i = 0; i < 25; ++i)
        records.append(alert(QStringLiteral("s1"), QStringLiteral("D%1").arg(i), QStringLiteral("Z"),
                             QStringLiteral("OPEN"), kNowMs + i));
    ASSERT_TRUE(record(records));
    QStringList seen;
    std::optional<qint64> olderThan;
    for (;;) {
        const AlertHistoryPage next = page({}, olderThan, 10);
        ASSERT_TRUE(next.ok);
        // The fixture's signature begins with the device name, up to the first "|".
        for (const AlertHistoryRow &row : next.rows)
            seen.append(row.signature.section(QLatin1Char('|'), 0, 0));
        if (next.rows.size() < 10) break;
        // The bound for the next page is a row id, not a received time, so alerts received in the
        // same millisecond can still be told apart between pages.
        olderThan = next.rows.constLast().id;
    }
    QStringList expected;
    for (int i = 24; i >= 0; --i) expected.append(QStringLiteral("D%1").arg(i));
    EXPECT_EQ(seen, expected);
}

// The five alerts are recorded oldest first and spread over three systems, with ages from ten days
// to none. One of them is marked read before the table runs, so the cases for read and unread have
// something to separate.
TEST_F(HistoryStoreTest, SearchAndFiltersByTable) {
    // clang-format off
    ASSERT_TRUE(record({
        alert(QStringLiteral("s1"), QStringLiteral("Porta ingresso"), QStringLiteral("Zona 1"), QStringLiteral("APERTA"),  kNowMs - 10 * kDay),
        alert(QStringLiteral("s1"), QStringLiteral("Finestra retro"), QStringLiteral("Zona 2"), QStringLiteral("ALLARME"), kNowMs - 2 * kDay),
        alert(QStringLiteral("s2"), QStringLiteral("Porta carraia"),  QStringLiteral("Zona 3"), QStringLiteral("CHIUSA"),  kNowMs - 3600'000, false),
        alert(QStringLiteral("s2"), QStringLiteral("Sensore €uro"),   QStringLiteral("eth0/1"), QStringLiteral("GUASTO"),  kNowMs - 60'000),
        alert(QStringLiteral("s3"), QStringLiteral("Città"),          QStringLiteral("Zona 1"), QStringLiteral("APERTA"),  kNowMs),
    }));
    // clang-format on
    const QString read = page().rows.at(3).signature; // Finestra retro
    // The cases "unread only", "read only" and "every filter at once" rest on this mark. In the
    // last of these, s1 has two alerts with "zona", and the mark removes Finestra retro and leaves
    // Porta ingresso.
    ASSERT_TRUE(QCoro::waitFor(history->markRead(QStringLiteral("s1"), {read}, kNowMs)));

    // Words are taken as plain text: from "\"porta\" OR NEAR(*" remain porta, OR and NEAR, all of
    // them needed, and no alert holds the last two. Input of punctuation alone leaves no word and
    // so filters nothing. The end of a time range is exclusive: Sensore €uro was received exactly
    // at kNowMs - 60'000 and is left out when "before" has that value.
    const auto words = [](const char *text) { return AlertHistoryFilter{.words = QString::fromUtf8(text)}; };
    // clang-format off
    const std::vector<FilterCase> cases = {
        {"no filter",                  {},                           {QStringLiteral("Città"), QStringLiteral("Sensore €uro"), QStringLiteral("Porta carraia"), QStringLiteral("Finestra retro"), QStringLiteral("Porta ingresso")}},
        {"a device word",              words("porta"),               {QStringLiteral("Porta carraia"), QStringLiteral("Porta ingresso")}},
        {"a word's beginning",         words("fin"),                 {QStringLiteral("Finestra retro")}},
        {"two words, both needed",     words("porta zona 3"),        {QStringLiteral("Porta carraia")}},
        {"an interface",               words("eth0"),                {QStringLiteral("Sensore €uro")}},
        {"a state, any case",          words("allarme"),             {QStringLiteral("Finestra retro")}},
        {"another member's text",      words("1799999940000"),       {QStringLiteral("Sensore €uro")}},
        {"without its accent",         words("citta"),               {QStringLiteral("Città")}},
        {"the index's own syntax",     words("\"porta\" OR NEAR(*"), {}},
        {"only punctuation",           words("*\"-"),                {QStringLiteral("Città"), QStringLiteral("Sensore €uro"), QStringLiteral("Porta carraia"), QStringLiteral("Finestra retro"), QStringLiteral("Porta ingresso")}},
        {"a system",                   {.systemId = QStringLiteral("s1")},           {QStringLiteral("Finestra retro"), QStringLiteral("Porta ingresso")}},
        {"a system and a word",        {.words = QStringLiteral("porta"), .systemId = QStringLiteral("s2")}, {QStringLiteral("Porta carraia")}},
        {"from a time",                {.from = kNowMs - 3 * kDay},    {QStringLiteral("Città"), QStringLiteral("Sensore €uro"), QStringLiteral("Porta carraia"), QStringLiteral("Finestra retro")}},
        {"a time range",               {.from = kNowMs - 3 * kDay, .before = kNowMs - 60'000}, {QStringLiteral("Porta carraia"), QStringLiteral("Finestra retro")}},
        {"unread only",                {.read = AlertHistoryFilter::Read::unread}, {QStringLiteral("Città"), QStringLiteral("Sensore €uro"), QStringLiteral("Porta carraia"), QStringLiteral("Porta ingresso")}},
        {"read only",                  {.read = AlertHistoryFilter::Read::read},   {QStringLiteral("Finestra retro")}},
        {"every filter at once",       {.words = QStringLiteral("zona"), .systemId = QStringLiteral("s1"), .from = kNowMs - 30 * kDay, .read = AlertHistoryFilter::Read::unread}, {QStringLiteral("Porta ingresso")}},
    };
    // clang-format on
    for (const FilterCase &c : cases) EXPECT_EQ(devices(c.filter), c.devices) << c.what;
}

// The searchable text is made of the values at any depth: "tamper" sits in an inner object, and
// 4711 is a number in an array, found by its digits.
TEST_F(HistoryStoreTest, ASearchMatchesAnyMemberValueNestedOnesToo) {
    AlertHistoryRecord nested = alert(QStringLiteral("s1"), QStringLiteral("Door"), QStringLiteral("Zone"),
                                      QStringLiteral("OPEN"), kNowMs);
    // Replaces the members that alert() built, while the signature stays as it was. The device is
    // kept among them because devices() reports the alert by that name.
    nested.membersJson = QStringLiteral(R"({"device":"Door","extra":{"note":"tamper"},"codes":[4711]})");
    ASSERT_TRUE(record({nested}));
    EXPECT_EQ(devices({.words = QStringLiteral("tamper")}), QStringList{QStringLiteral("Door")});
    EXPECT_EQ(devices({.words = QStringLiteral("4711")}), QStringList{QStringLiteral("Door")});
    EXPECT_EQ(devices({.words = QStringLiteral("note")}),
              QStringList{}); // member names are not the alert's text
}

// The 12,000 old alerts lie 40 days back, within twelve seconds of each other, so all are well
// past the 30-day bound. Boundary was received exactly at the bound and must stay: only what is
// strictly older goes.
TEST_F(HistoryStoreTest, RemovalByAgeTakesWhatIsOlderAndNothingNewer) {
    QList<AlertHistoryRecord> records;
    // More than one removal batch of old ones, so that the passes follow each other.
    for (int i = 0; i < 12'000; ++i)
        records.append(alert(QStringLiteral("s1"), QStringLiteral("Old%1").arg(i), QStringLiteral("Z"),
                             QStringLiteral("OPEN"), kNowMs - 40 * kDay + i));
    records.append(alert(QStringLiteral("s1"), QStringLiteral("Boundary"), QStringLiteral("Z"),
                         QStringLiteral("OPEN"), kNowMs - 30 * kDay));
    records.append(alert(QStringLiteral("s2"), QStringLiteral("Recent"), QStringLiteral("Z"),
                         QStringLiteral("OPEN"), kNowMs - kDay));
    ASSERT_TRUE(record(records));

    // The result is a count, or empty when the removal fails. The count must cover the whole call,
    // not just its last batch.
    const std::optional<qint64> removed = QCoro::waitFor(history->removeReceivedBefore(kNowMs - 30 * kDay));
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 12'000);
    EXPECT_EQ(devices(), (QStringList{QStringLiteral("Recent"), QStringLiteral("Boundary")}));
    // The word index forgot the removed rows along with them.
    EXPECT_EQ(devices({.words = QStringLiteral("old1")}), QStringList{});
    // Asks the index table directly. A search through the history returns alerts, so it could come
    // back empty just because the alerts are gone, even with their words left in the index.
    Aside aside(databasePath());
    EXPECT_EQ(aside
                  .value(QStringLiteral(
                      "SELECT count(*) FROM alert_history_words WHERE alert_history_words MATCH 'old*'"))
                  .toInt(),
              0);
    // With nothing left to remove the answer is zero, which differs from the empty value of a
    // failure.
    EXPECT_EQ(QCoro::waitFor(history->removeReceivedBefore(kNowMs - 30 * kDay)), std::optional<qint64>(0));
}

// Both the alerts and their words in the index must go, for the named system only. The two systems
// hold different devices, so what is left shows whose rows were taken.
TEST_F(HistoryStoreTest, ForgettingASystemKeepsTheOthers) {
    ASSERT_TRUE(record({alert(QStringLiteral("s1"), QStringLiteral("Door"), QStringLiteral("Z"),
                              QStringLiteral("OPEN"), kNowMs),
                        alert(QStringLiteral("s2"), QStringLiteral("Window"), QStringLiteral("Z"),
                              QStringLiteral("OPEN"), kNowMs)}));
    // Checked before forgetting as well, so that the false afterwards is known to come from
    // forgetSystem().
    EXPECT_TRUE(QCoro::waitFor(history->hasAlertsOf(QStringLiteral("s1"))));
    ASSERT_TRUE(QCoro::waitFor(history->forgetSystem(QStringLiteral("s1"))));
    EXPECT_FALSE(QCoro::waitFor(history->hasAlertsOf(QStringLiteral("s1"))));
    EXPECT_EQ(devices(), QStringList{QStringLiteral("Window")});
    EXPECT_EQ(devices({.words = QStringLiteral("door")}), QStringList{});
    Aside aside(databasePath());
    // As after removal by age, the index itself is asked, since a search that returns no alert
    // does not prove that the word is gone.
    EXPECT_EQ(aside
                  .value(QStringLiteral(
                      "SELECT count(*) FROM alert_history_words WHERE alert_history_words MATCH 'door'"))
                  .toInt(),
              0);
}

// Each system is listed once, however many alerts it has: three alerts give two entries. The alert
// with the new name comes after Door both in time and in recording, so its name stands for s1.
TEST_F(HistoryStoreTest, SystemsAreNamedAfterTheirNewestAlert) {
    AlertHistoryRecord renamed = alert(QStringLiteral("s1"), QStringLiteral("Window"), QStringLiteral("Z"),
                                       QStringLiteral("OPEN"), kNowMs + 1);
    renamed.systemName = QStringLiteral("Warehouse (new)");
    ASSERT_TRUE(record({alert(QStringLiteral("s1"), QStringLiteral("Door"), QStringLiteral("Z"),
                              QStringLiteral("OPEN"), kNowMs),
                        renamed,
                        alert(QStringLiteral("s2"), QStringLiteral("Gate"), QStringLiteral("Z"),
                              QStringLiteral("OPEN"), kNowMs)}));
    const QList<AlertHistorySystem> systems = QCoro::waitFor(history->systems());
    // The positions read below exist only if both systems were returned, hence an assert.
    ASSERT_EQ(systems.size(), 2);
    EXPECT_EQ(systems.at(0).id, QStringLiteral("s2"));
    EXPECT_EQ(systems.at(1).name, QStringLiteral("Warehouse (new)"));
}

// The old layout is written out in SQL here instead of being made by the current code, which would
// create the current layout. The migration has to add the history in place: stored texts and moves
// survive, and no file is put aside.
TEST(HistoryLayoutTest, ADatabaseOfTheFirstLayoutGainsTheHistoryAndKeepsItsTexts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("alerts.sqlite"));
    {
        Aside old(path);
        ASSERT_TRUE(old.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        ASSERT_TRUE(old.exec(
            QStringLiteral("CREATE TABLE alert_data (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)")));
        ASSERT_TRUE(old.exec(QStringLiteral("CREATE TABLE moves (name TEXT PRIMARY KEY NOT NULL)")));
        ASSERT_TRUE(old.exec(QStringLiteral(
            "INSERT INTO alert_data VALUES ('nbr_unread_alerts_c1', '[{\"device\":\"D\"}]')")));
        ASSERT_TRUE(old.exec(QStringLiteral("INSERT INTO moves VALUES ('ini')")));
        // SQLite stores this number in the file without giving it a meaning; here it marks the
        // layout, 1 before and 3 after the migration.
        ASSERT_TRUE(old.exec(QStringLiteral("PRAGMA user_version=1")));
    }
    // The connection that built the file is closed by the end of the block above, so prepare()
    // works on it alone.
    const AlertDatabase::Preparation preparation = AlertDatabase::prepare(path);
    ASSERT_TRUE(preparation.ok) << preparation.problem.toStdString();
    EXPECT_TRUE(preparation.keptAsidePath.isEmpty());
    {
        Aside migrated(path);
        EXPECT_EQ(migrated.value(QStringLiteral("PRAGMA user_version")).toInt(), 3);
        EXPECT_EQ(
            migrated.value(QStringLiteral("SELECT value FROM alert_data WHERE key = 'nbr_unread_alerts_c1'"))
                .toString(),
            QStringLiteral("[{\"device\":\"D\"}]"));
        EXPECT_EQ(migrated.value(QStringLiteral("SELECT count(*) FROM moves")).toInt(), 1);
    }
    // Opening it again leaves it as it is.
    EXPECT_TRUE(AlertDatabase::prepare(path).ok);
    // Recording and then finding an alert by a word shows that the migrated file has a working
    // word index, which the version number alone would not prove.
    SqliteAlertHistory history(path);
    AlertHistoryRecord one{.systemId = QStringLiteral("s"),
                           .systemName = QStringLiteral("S"),
                           .membersJson = QStringLiteral(R"({"device":"Door"})"),
                           .signature = QStringLiteral("x"),
                           .receivedAt = kNowMs,
                           .notifiedAt = kNowMs};
    ASSERT_TRUE(QCoro::waitFor(history.record({one})));
    EXPECT_EQ(QCoro::waitFor(history.page({.words = QStringLiteral("door")}, std::nullopt, 10)).rows.size(),
              1);
}

// The file claims layout 2 but has no history tables. prepare() must not take the number at its
// word: it still succeeds, and reports through keptAsidePath where the unusable file went.
TEST(HistoryLayoutTest, ALayoutTwoDatabaseWithoutItsHistoryIsKeptAside) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("alerts.sqlite"));
    {
        Aside broken(path);
        broken.exec(
            QStringLiteral("CREATE TABLE alert_data (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"));
        broken.exec(QStringLiteral("CREATE TABLE moves (name TEXT PRIMARY KEY NOT NULL)"));
        broken.exec(QStringLiteral("PRAGMA user_version=2"));
    }
    const AlertDatabase::Preparation preparation = AlertDatabase::prepare(path);
    EXPECT_TRUE(preparation.ok);
    EXPECT_FALSE(preparation.keptAsidePath.isEmpty());
}

// Everything that is neither letter nor digit separates words and is dropped, so "eth0/1" gives
// "eth0" and "1", and quotes and stars do not reach the result. Case and accents are left as
// typed: "Città" comes out unchanged. Input without a letter or digit gives an empty list, not a
// list with an empty word.
TEST(HistorySearchWordsTest, WordsAreRunsOfLettersAndDigits) {
    EXPECT_EQ(alert_history_queries::searchWords(QStringLiteral("  eth0/1, Città-\"x\"*  ")),
              (QStringList{QStringLiteral("eth0"), QStringLiteral("1"), QStringLiteral("Città"),
                           QStringLiteral("x")}));
    EXPECT_TRUE(alert_history_queries::searchWords(QStringLiteral(" *-\" ")).isEmpty());
}

} // namespace
