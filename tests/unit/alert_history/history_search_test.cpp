// The history's search for each kind of word the operator types, answered by the word index:
// words every alert holds, rare ones, beginnings shorter and longer than the index keeps, accents
// and other letters beyond ASCII, and words in no alert.
#include "history_fixture.h"

#include <vector>

using namespace nubrela;
using namespace nubrela::testing;

namespace {

// The tests write alerts through the fixture's record(), then hand a filter to devices() or page()
// and compare the device names that come back, newest first. Since results are told apart by
// device name alone, the rows within a test carry different names. Received times rise in
// recording order, so an expected list is the recorded order read backwards. The first two tests
// walk tables of filters over a few rows; the last records thousands and follows the pages by row
// id.
constexpr qint64 kFirstReceivedMs = 1'800'000'000'000;

using HistorySearchTest = HistoryFixture;

// The data is built around near neighbours: MANOMISSIONE and MANOMISSIONI share their first eleven
// letters and differ in the twelfth, "ingresso" stands in an alert of each system, and every alert
// has an interface beginning with "Zona". A change to this data shifts the expected lists of
// several cases at once.
TEST_F(HistorySearchTest, EachKindOfWordFindsTheAlertsHoldingIt) {
    // clang-format off
    ASSERT_TRUE(record({
        alert(QStringLiteral("s1"), QStringLiteral("Sirena cortile"),         QStringLiteral("Zona 1"), QStringLiteral("ALLARME"),      kFirstReceivedMs - 1),
        alert(QStringLiteral("s1"), QStringLiteral("Sirena नमस्ते"),           QStringLiteral("Zona 7"), QStringLiteral("ALLARME"),      kFirstReceivedMs),
        alert(QStringLiteral("s1"), QStringLiteral("Porta ingresso"),         QStringLiteral("Zona 2"), QStringLiteral("MANOMISSIONE"), kFirstReceivedMs + 1),
        alert(QStringLiteral("s2"), QStringLiteral("Città alta"),             QStringLiteral("Zona 3"), QStringLiteral("RIPRISTINO"),   kFirstReceivedMs + 2),
        alert(QStringLiteral("s2"), QStringLiteral("Über Straße"),            QStringLiteral("Zona 4"), QStringLiteral("APERTA"),       kFirstReceivedMs + 3),
        alert(QStringLiteral("s2"), QStringLiteral("Rivelatore perimetrale"), QStringLiteral("Zona 5"), QStringLiteral("Sicurézza"),    kFirstReceivedMs + 4),
        alert(QStringLiteral("s2"), QStringLiteral("Telecamera ingresso"),    QStringLiteral("Zona 6"), QStringLiteral("MANOMISSIONI"), kFirstReceivedMs + 5),
    }));
    // Newest first, the reverse of the recording above. The lists in the cases keep this order
    // too, because the comparison is of whole lists and not of sets.
    const QStringList everyAlert{QStringLiteral("Telecamera ingresso"), QStringLiteral("Rivelatore perimetrale"),
                                 QStringLiteral("Über Straße"), QStringLiteral("Città alta"),
                                 QStringLiteral("Porta ingresso"), QStringLiteral("Sirena नमस्ते"),
                                 QStringLiteral("Sirena cortile")};
    // The typed words hold letters beyond ASCII, so the bytes are read as UTF-8; read as Latin-1,
    // "über" would become other characters and match nothing.
    const auto words = [](const char *text) { return AlertHistoryFilter{.words = QString::fromUtf8(text)}; };
    // The labels put the index's limit at eight characters: "manomiss" has eight, "manomissi"
    // nine. Up to there, and still at nine, both neighbours match; only the twelfth letter of
    // "manomissione" leaves Porta ingresso alone. With several words an alert must hold them all:
    // "ingresso" fits two alerts and "manomissioni" narrows them to Telecamera ingresso, while no
    // alert holds both "manomissione" and "sirena". "cortilessimo" runs past the recorded
    // "cortile", and a word does not match an alert that holds just its beginning.
    const std::vector<FilterCase> cases = {
        {"a word every alert holds",                      words("zona"),                  everyAlert},
        {"a rare word",                                   words("cortile"),               {QStringLiteral("Sirena cortile")}},
        {"a one-letter beginning",                        words("z"),                     everyAlert},
        {"a beginning shorter than the index keeps",      words("ingr"),                  {QStringLiteral("Telecamera ingresso"), QStringLiteral("Porta ingresso")}},
        {"a beginning as long as the index keeps",        words("manomiss"),              {QStringLiteral("Telecamera ingresso"), QStringLiteral("Porta ingresso")}},
        {"a beginning longer than the index keeps",       words("manomissi"),             {QStringLiteral("Telecamera ingresso"), QStringLiteral("Porta ingresso")}},
        {"a long word, not its neighbour",                words("manomissione"),          {QStringLiteral("Porta ingresso")}},
        {"a long word beside a short one",                words("ingresso manomissioni"), {QStringLiteral("Telecamera ingresso")}},
        {"a long word and a word of another alert",       words("manomissione sirena"),   {}},
        {"a long word in capitals",                       words("PERIMETRALE"),           {QStringLiteral("Rivelatore perimetrale")}},
        {"a long word without its accent",                words("sicurezza"),             {QStringLiteral("Rivelatore perimetrale")}},
        {"a long word with an accent the alert lacks",    words("perimetràle"),           {QStringLiteral("Rivelatore perimetrale")}},
        {"a short word without its accent",               words("citta"),                 {QStringLiteral("Città alta")}},
        {"a word beyond Latin-1, any case",               words("über"),                  {QStringLiteral("Über Straße")}},
        {"a word with a letter that has no capital form", words("straße"),                {QStringLiteral("Über Straße")}},
        {"a word the index splits at its vowel signs",    words("नमस्ते"),                {QStringLiteral("Sirena नमस्ते")}},
        {"a word in no alert",                            words("inesistente"),           {}},
        {"a long word no alert begins with",              words("cortilessimo"),          {}},
        {"a long word within one system",                 {.words = QStringLiteral("manomissioni"), .systemId = QStringLiteral("s1")}, {}},
        {"a short word within one system",                {.words = QStringLiteral("ingresso"), .systemId = QStringLiteral("s1")},     {QStringLiteral("Porta ingresso")}},
    };
    // clang-format on
    for (const FilterCase &c : cases) EXPECT_EQ(devices(c.filter), c.devices) << c.what;
}

// Systems' ids are UUIDs that share their first parts; a search within one meets its rows alone.
TEST_F(HistorySearchTest, ASearchWithinOneSystemFindsThatSystemsAlertsOnly) {
    // The two ids differ in their last character alone, 42 against 43. A search that compared less
    // than the whole id would return Sirena prima and Sirena seconda together.
    const QString first = QStringLiteral("7f1d6a52-0c0e-4a8e-9b37-000000000042");
    const QString second = QStringLiteral("7f1d6a52-0c0e-4a8e-9b37-000000000043");
    ASSERT_TRUE(record({
        alert(first, QStringLiteral("Sirena prima"), QStringLiteral("Zona 1"), QStringLiteral("ALLARME"),
              kFirstReceivedMs),
        alert(second, QStringLiteral("Sirena seconda"), QStringLiteral("Zona 1"), QStringLiteral("ALLARME"),
              kFirstReceivedMs + 1),
        alert(first, QStringLiteral("Porta prima"), QStringLiteral("Zona 2"), QStringLiteral("MANOMISSIONE"),
              kFirstReceivedMs + 2),
    }));
    // clang-format off
    const std::vector<FilterCase> cases = {
        {"a word in the first",      {.words = QStringLiteral("sirena"), .systemId = first},        {QStringLiteral("Sirena prima")}},
        {"a word in the second",     {.words = QStringLiteral("sirena"), .systemId = second},       {QStringLiteral("Sirena seconda")}},
        {"a long word in the first", {.words = QStringLiteral("manomissione"), .systemId = first},  {QStringLiteral("Porta prima")}},
        {"a long word elsewhere",    {.words = QStringLiteral("manomissione"), .systemId = second}, {}},
        {"no word",                  {.systemId = first},                                           {QStringLiteral("Porta prima"), QStringLiteral("Sirena prima")}},
    };
    // clang-format on
    for (const FilterCase &c : cases) EXPECT_EQ(devices(c.filter), c.devices) << c.what;
}

// A long word whose first characters thousands of alerts share while only a few hold the whole:
// past the rows checked one by one, the index is asked for the whole word. The second holder is
// further from the first than the rows checked for one page.
TEST_F(HistorySearchTest, ALongWordRareBehindACommonBeginningIsFoundOnEveryPage) {
    // Rows 0, 2 and 2599 hold "Manomissione", the other 2,597 "Manomissioni". Newest first, the
    // search meets 2599 at once and then has rows 2598 down to 3, which are 2,596 neighbours, to
    // get past before the next match.
    QList<AlertHistoryRecord> records;
    for (int i = 0; i < 2'600; ++i) {
        const bool holder = i == 0 || i == 2 || i == 2'599;
        // The number keeps each device name different, so the lists below show exactly which rows
        // were returned.
        const QString device =
            (holder ? QStringLiteral("Manomissione ") : QStringLiteral("Manomissioni ")) + QString::number(i);
        records.append(alert(QStringLiteral("s1"), device, QStringLiteral("Zona"), QStringLiteral("OPEN"),
                             kFirstReceivedMs + i));
    }
    ASSERT_TRUE(record(records));

    QStringList seen;
    // Empty for the first page, which starts at the newest row.
    std::optional<qint64> olderThan;
    // The bound ends the test even if paging stops advancing. Two passes are enough when it works:
    // rows 2599 and 2 fill the first page, and row 0 comes alone on the second.
    for (int pages = 0; pages < 10; ++pages) {
        const AlertHistoryPage next = page({.words = QStringLiteral("manomissione")}, olderThan, 2);
        ASSERT_TRUE(next.ok);
        for (const AlertHistoryRow &row : next.rows) seen.append(row.device);
        // A page with fewer rows than asked for is the last one. Leaving here also keeps
        // constLast() below from being called on an empty list.
        if (next.rows.size() < 2) break;
        // The id is an exclusive bound: the next page begins with the row after this one,
        // otherwise "Manomissione 2" would be seen twice.
        olderThan = next.rows.constLast().id;
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Manomissione 2599"), QStringLiteral("Manomissione 2"),
                                 QStringLiteral("Manomissione 0")}));
    // The neighbour's rows page on without gaps across the batches checked.
    const AlertHistoryPage first = page({.words = QStringLiteral("manomissioni")}, std::nullopt, 300);
    // The size is asserted, not just expected, because constFirst() and constLast() need a list
    // that is not empty.
    ASSERT_EQ(first.rows.size(), 300);
    const AlertHistoryPage second =
        page({.words = QStringLiteral("manomissioni")}, first.rows.constLast().id, 300);
    ASSERT_EQ(second.rows.size(), 300);
    // Row 2599 holds the other word, so the first page starts at 2598 and its 300 rows end at 2598
    // - 299 = 2299. The second takes up at 2298 and ends at 1999. A neighbour skipped or repeated
    // inside either page would move these edges.
    EXPECT_EQ(first.rows.constFirst().device, QStringLiteral("Manomissioni 2598"));
    EXPECT_EQ(first.rows.constLast().device, QStringLiteral("Manomissioni 2299"));
    EXPECT_EQ(second.rows.constFirst().device, QStringLiteral("Manomissioni 2298"));
    EXPECT_EQ(second.rows.constLast().device, QStringLiteral("Manomissioni 1999"));
}

} // namespace
