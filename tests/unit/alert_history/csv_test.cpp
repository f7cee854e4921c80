// The export's comma-separated text: RFC 4180 quoting, and cells a spreadsheet would run as a
// formula kept as text.
#include "app/features/history/alert_history_texts.h"
#include "app/models/csv_text.h"

#include <gtest/gtest.h>

using namespace nubrela;

namespace {

// Each row pairs a value with the cell expected for it. A comma, a quote or a line break puts the
// cell in quotes, with inner quotes doubled. A first character of =, +, -, @ or tab also puts an
// apostrophe inside the opening quote. Only the first character counts, so a=b stays bare.
TEST(CsvTextTest, CellsByTable) {
    struct Case {
        const char *value;
        const char *written;
    };
    // clang-format off
    const Case cases[] = {
        {"",                   ""},
        {"Porta ingresso",     "Porta ingresso"},
        {"Città €",            "Città €"},
        {"a,b",                "\"a,b\""},
        {"say \"hi\"",         "\"say \"\"hi\"\"\""},
        {"two\nlines",         "\"two\nlines\""},
        {"cr\rhere",           "\"cr\rhere\""},
        {"=1+2",               "\"'=1+2\""},
        {"+39 02 1234",        "\"'+39 02 1234\""},
        {"-5",                 "\"'-5\""},
        {"@SUM(A1:A9)",        "\"'@SUM(A1:A9)\""},
        {"\tindent",           "\"'\tindent\""},
        {"=HYPERLINK(\"x\")",  "\"'=HYPERLINK(\"\"x\"\")\""},
        {"a=b",                "a=b"},
        {"'quoted",            "'quoted"},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(csvCell(QString::fromUtf8(c.value)), QString::fromUtf8(c.written)) << c.value;
}

TEST(CsvTextTest, ALineIsCommaSeparatedUtf8EndingInCrLf) {
    // The null QString becomes an empty cell, which is why a comma stands right before the CR LF.
    // The middle cell is quoted for its comma, and its letters take two bytes each.
    EXPECT_EQ(csvLine({QStringLiteral("a"), QString::fromUtf8("è,é"), QString()}),
              QByteArray("a,\"\xc3\xa8,\xc3\xa9\",\r\n"));
}

TEST(CsvTextTest, AHistoryRowKeepsItsMembersAndItsTimes) {
    // Gives back the key itself, so the expected text can name keys instead of words of some
    // language.
    const auto translate = [](const QString &key) { return key; };
    AlertHistoryRow row;
    row.systemName = QStringLiteral("Magazzino");
    row.membersJson =
        QStringLiteral(R"({"device":"=cmd|' /C calc'!A0","interface":"Zona 1","state":"APERTA"})");
    row.device = QStringLiteral("=cmd|' /C calc'!A0");
    row.interfaceName = QStringLiteral("Zona 1");
    row.state = QStringLiteral("APERTA");
    row.receivedAt = 1'800'000'000'000;
    row.muted = true;
    const QString line = QString::fromUtf8(historyCsvLine(row, translate));
    EXPECT_TRUE(
        line.contains(QStringLiteral("Magazzino,\"'=cmd|' /C calc'!A0\",Zona 1,APERTA,,history_csv_muted,,")))
        << line.toStdString();
    // The members' JSON is the last cell. It starts with a brace, so it gets no apostrophe
    // although a value inside it starts with an equals sign.
    EXPECT_TRUE(line.endsWith(
        QStringLiteral(
            R"("{""device"":""=cmd|' /C calc'!A0"",""interface"":""Zona 1"",""state"":""APERTA""}")") +
        QStringLiteral("\r\n")))
        << line.toStdString();
    // Eight commas separate nine columns.
    EXPECT_EQ(historyCsvHeader(translate).count(','), 8);
}

} // namespace
