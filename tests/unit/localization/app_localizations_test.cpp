/*
 * Checks the Italian and English text tables: which language codes are accepted, that both tables
 * load with the same non-blank keys, how a lookup answers, and which JSON texts are refused. A
 * table comes either from load, by language code, or from fromJsonText, by given bytes. The last
 * test reads the program's own sources under NUBRELA_SOURCE_DIR, collects the literal keys they
 * look up by regular expression, and requires each of them in both tables.
 */
#include "app/localization/app_localizations.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace nubrela;

namespace {

TEST(AppLocalizations, SupportsExactlyItalianAndEnglish) {
    for (const char *code : {"it", "en"})
        EXPECT_TRUE(AppLocalizations::isSupported(QString::fromUtf8(code))) << code;
    // Codes are matched exactly: upper case, a region suffix or a path such as "../it" is refused,
    // not reduced to "it".
    for (const char *code : {"", "de", "IT", "it_IT", "en-GB", "../it"})
        EXPECT_FALSE(AppLocalizations::isSupported(QString::fromUtf8(code))) << code;
    EXPECT_FALSE(AppLocalizations::load(QStringLiteral("de")));
}

TEST(AppLocalizations, BothShippedFilesLoadWithTheSameKeys) {
    QString error;
    const auto italian = AppLocalizations::load(QStringLiteral("it"), &error);
    ASSERT_TRUE(italian) << error.toStdString();
    const auto english = AppLocalizations::load(QStringLiteral("en"), &error);
    ASSERT_TRUE(english) << error.toStdString();

    // The set needs begin() and end() of one and the same list, so the keys are held in a named
    // list first.
    const QStringList italianKeys = italian->keys();
    const QSet<QString> it(italianKeys.begin(), italianKeys.end());
    const QStringList englishKeys = english->keys();
    const QSet<QString> en(englishKeys.begin(), englishKeys.end());
    EXPECT_GE(it.size(), 86); // keys are added as screens arrive; none may go
    // The difference is taken both ways because equal sizes prove nothing: {a, b} and {a, c} both
    // hold two keys. ADD_FAILURE does not end the test, so one run names every key that differs.
    for (const QString &key : it - en) ADD_FAILURE() << "only in it.json: " << key.toStdString();
    for (const QString &key : en - it) ADD_FAILURE() << "only in en.json: " << key.toStdString();
    // An unknown key is answered with its own name, so a key absent from the English table passes
    // here; only the differences above catch it. trimmed() makes a text of spaces alone count as
    // empty.
    for (const QString &key : it) {
        EXPECT_FALSE(italian->translate(key).trimmed().isEmpty()) << key.toStdString();
        EXPECT_FALSE(english->translate(key).trimmed().isEmpty()) << key.toStdString();
    }
    EXPECT_EQ(italian->translate(QStringLiteral("connection_error")),
              QStringLiteral("Errore di connessione"));
    EXPECT_EQ(english->translate(QStringLiteral("connection_error")), QStringLiteral("Connection error"));
}

TEST(AppLocalizations, LookUpRules) {
    const auto table = AppLocalizations::fromJsonText(
        QStringLiteral("it"), R"({"ok":"Va bene","count":42,"ratio":1.5,"flag":true})");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->translate(QStringLiteral("ok")), QStringLiteral("Va bene"));
    EXPECT_EQ(table->translate(QStringLiteral("count")), QStringLiteral("42"));
    EXPECT_EQ(table->translate(QStringLiteral("ratio")), QStringLiteral("1.5"));
    EXPECT_EQ(table->translate(QStringLiteral("flag")), QStringLiteral("true"));
    EXPECT_EQ(table->translate(QStringLiteral("not_there")), QStringLiteral("not_there"));
    EXPECT_EQ(table->translate(QStringLiteral("")), QStringLiteral(""));
}

TEST(AppLocalizations, AFileThatIsNotAJsonObjectFails) {
    // "[]" and "\"ok\"" are valid JSON but not objects; the last text is an object whose string
    // holds the byte 0xFF, which never occurs in UTF-8.
    for (const char *text : {"", "[]", R"("ok")", "{", "{\"a\":\"\xff\"}"}) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(AppLocalizations::fromJsonText(QStringLiteral("it"), text, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// Every key the sources look up, at the call sites of translate(...), translated(...), tr(...)
// and qsTr(...), must be in both files.
TEST(AppLocalizations, EveryKeyUsedInTheSourcesIsInBothFiles) {
    const auto italian = AppLocalizations::load(QStringLiteral("it"));
    const auto english = AppLocalizations::load(QStringLiteral("en"));
    ASSERT_TRUE(italian && english);
    const QStringList itKeys = italian->keys(), enKeys = english->keys();
    const QSet<QString> inIt(itKeys.begin(), itKeys.end()), inEn(enKeys.begin(), enKeys.end());

    // Only a literal right after the parenthesis, or inside one of the listed wrappers, is seen:
    // tr(u"app_title") gives app_title, translate(name) gives nothing. The closing quote is part
    // of the pattern, so a literal with a space or a capital letter is passed over.
    const QRegularExpression lookUp(QStringLiteral(
        R"re(\b(?:translate|translated|tr|qsTr)\s*\(\s*(?:QStringLiteral\s*\(\s*|QString\s*\(\s*|QLatin1String\s*\(\s*|u)?"([a-z][a-z0-9_]*)")re"));
    // The lookahead leaves out method calls such as texts.load(. The \b before it keeps the match
    // from backing off to "loa" and passing.
    const QRegularExpression viewLookUp(QStringLiteral(R"re(\btexts\.([a-z][a-z0-9_]*)\b(?!\s*\())re"));
    int filesRead = 0, keysSeen = 0;
    QDirIterator it(
        QStringLiteral(NUBRELA_SOURCE_DIR "/app"),
        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"), QStringLiteral("*.js")},
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++filesRead;
        const QString source = QString::fromUtf8(file.readAll());
        QStringList used;
        for (auto match = lookUp.globalMatch(source); match.hasNext();) used << match.next().captured(1);
        // Views read the keys as properties of the translations object: texts.app_title.
        for (auto match = viewLookUp.globalMatch(source); match.hasNext();) used << match.next().captured(1);
        for (const QString &key : used) {
            ++keysSeen;
            EXPECT_TRUE(inIt.contains(key))
                << key.toStdString() << " missing from it.json, used in " << file.fileName().toStdString();
            EXPECT_TRUE(inEn.contains(key))
                << key.toStdString() << " missing from en.json, used in " << file.fileName().toStdString();
        }
    }
    // With no files found or no key matched, the loop would check nothing and pass; these two make
    // that a failure.
    EXPECT_GT(filesRead, 0);
    EXPECT_GT(keysSeen, 0);
}

} // namespace
