// A database written by the previous release (texts by key and the history with its first word
// index) opened by this one: every row and text stays, and the search works over the old rows as
// over new ones.
#include "history_fixture.h"

#include <vector>

using namespace nubrela;
using namespace nubrela::testing;

namespace {

// When the oldest row was received; the others are placed 1, 2 and 100 ms after it, which gives
// them a known order.
constexpr qint64 kOldAlertMs = 1'700'000'000'000;

// SQL that joins the values of a row's members, without their names, into one text: a device
// "Porta 1" with the state "MANOMISSIONE" becomes "Porta 1 MANOMISSIONE". The argument is a
// trigger's row, new or old, and one arg() call fills both places. json_tree raises an error on
// malformed JSON, so such members are read as an empty object instead.
QString indexedTextOf(const char *row) {
    return QStringLiteral("(SELECT group_concat(atom, ' ') FROM json_tree(CASE WHEN json_valid(%1.members) "
                          "THEN %1.members ELSE '{}' END) WHERE atom IS NOT NULL)")
        .arg(QLatin1String(row));
}

// The previous release's layout, word for word; its word index only where that SQLite had FTS5.
QStringList previousLayout(bool withWordIndex) {
    // Tables come before the triggers and indexes that name them. The UNIQUE clause silently drops
    // a second row with the same system and signature. The reads table is only passed through: its
    // trigger copies read_at to the matching row that has none yet, then deletes the inserted row.
    QStringList statements{
        QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("CREATE TABLE alert_data (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE moves (name TEXT PRIMARY KEY NOT NULL)"),
        QStringLiteral("CREATE TABLE alert_history (id INTEGER PRIMARY KEY, system_id TEXT NOT NULL, "
                       "system_name TEXT NOT NULL, members TEXT NOT NULL, signature TEXT NOT NULL, "
                       "received_at INTEGER NOT NULL, notified_at INTEGER, muted INTEGER NOT NULL DEFAULT 0, "
                       "read_at INTEGER, UNIQUE (system_id, signature) ON CONFLICT IGNORE)"),
        QStringLiteral("CREATE TABLE alert_history_reads (system_id TEXT NOT NULL, signature TEXT NOT NULL, "
                       "read_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE TRIGGER alert_history_read AFTER INSERT ON alert_history_reads BEGIN "
                       "UPDATE alert_history SET read_at = new.read_at WHERE system_id = new.system_id "
                       "AND signature = new.signature AND read_at IS NULL; "
                       "DELETE FROM alert_history_reads WHERE rowid = new.rowid; END"),
        QStringLiteral("CREATE INDEX alert_history_received ON alert_history (received_at)"),
        QStringLiteral("CREATE INDEX alert_history_system ON alert_history (system_id)"),
    };
    // With content='' the index keeps no copy of the texts, so removing an entry means handing it
    // the same text again through the 'delete' command. That is why both triggers build their text
    // with the same expression. The tokenizer strips accents, and there is no prefix option yet.
    if (withWordIndex)
        statements << QStringLiteral("CREATE VIRTUAL TABLE alert_history_words USING fts5(text, system, "
                                     "content='', tokenize='unicode61 remove_diacritics 2')")
                   << QStringLiteral("CREATE TRIGGER alert_history_words_added AFTER INSERT ON alert_history "
                                     "BEGIN INSERT INTO alert_history_words (rowid, text, system) "
                                     "VALUES (new.id, %1, new.system_id); END")
                          .arg(indexedTextOf("new"))
                   << QStringLiteral(
                          "CREATE TRIGGER alert_history_words_removed AFTER DELETE ON alert_history "
                          "BEGIN INSERT INTO alert_history_words (alert_history_words, rowid, text, "
                          "system) VALUES ('delete', old.id, %1, old.system_id); END")
                          .arg(indexedTextOf("old"));
    // The number that marks the file as the older layout; the test expects to find 3 after the
    // migration.
    statements << QStringLiteral("PRAGMA user_version=2");
    return statements;
}

// Runs one search and keeps only the device names in the page's order, so a single comparison
// checks both which rows match and how they are sorted. The limit of 100 is far above the four
// rows ever stored here.
QStringList devicesOf(SqliteAlertHistory &history, const QString &words) {
    QStringList found;
    const AlertHistoryPage page = QCoro::waitFor(history.page({.words = words}, std::nullopt, 100));
    for (const AlertHistoryRow &row : page.rows) found.append(row.device);
    return found;
}

// The two kinds of older file. Without the word index there is no alert_history_words table and no
// trigger to feed one, yet the same searches must work afterwards.
struct PreviousFileCase {
    const char *what;
    bool withWordIndex;
};

// Writes the older file through a raw connection, migrates it, looks at the tables directly and
// then works through the history class, once for each kind of file.
TEST(HistoryMigrationTest, APreviousReleasesFileKeepsEveryRowAndSearchesThemAll) {
    const std::vector<PreviousFileCase> cases = {
        {"with the first word index", true},
        {"made where SQLite had no FTS5", false},
    };
    for (const PreviousFileCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so the second one does not meet the file the first has
        // already migrated.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("alerts.sqlite"));
        {
            // The block closes this connection before the migration opens the file, and frees the
            // connection name that the later ones use again.
            Aside old(path);
            for (const QString &statement : previousLayout(c.withWordIndex))
                ASSERT_TRUE(old.exec(statement)) << statement.toStdString();
            ASSERT_TRUE(old.exec(QStringLiteral(
                "INSERT INTO alert_data VALUES ('nbr_unread_alerts_c1', '[{\"device\":\"D\"}]')")));
            ASSERT_TRUE(old.exec(QStringLiteral("INSERT INTO moves VALUES ('ini')")));
            // Row 0 is "Città vecchia", rows 1 and 2 are "Porta 1" and "Porta 2", each received 1
            // ms after the one before.
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(old.exec(
                    QStringLiteral("INSERT INTO alert_history (system_id, system_name, members, signature, "
                                   "received_at, notified_at) VALUES ('s1', 'Old name', "
                                   "'{\"device\":\"%1\",\"state\":\"MANOMISSIONE\"}', 'sig%2', %3, NULL)")
                        .arg(i == 0 ? QStringLiteral("Città vecchia") : QStringLiteral("Porta %1").arg(i))
                        .arg(i)
                        .arg(kOldAlertMs + i)));
            // Fires the read trigger of the older layout, so sig1 already has read_at 5 when the
            // migration starts; the check further down expects that 5 to survive.
            ASSERT_TRUE(old.exec(QStringLiteral(
                "INSERT INTO alert_history_reads (system_id, signature, read_at) VALUES ('s1', 'sig1', 5)")));
        }

        const AlertDatabase::Preparation preparation = AlertDatabase::prepare(path);
        ASSERT_TRUE(preparation.ok) << preparation.problem.toStdString();
        EXPECT_TRUE(preparation.keptAsidePath.isEmpty());
        {
            Aside migrated(path);
            EXPECT_EQ(migrated.value(QStringLiteral("PRAGMA user_version")).toInt(), 3);
            EXPECT_EQ(migrated.value(QStringLiteral("SELECT value FROM alert_data")).toString(),
                      QStringLiteral("[{\"device\":\"D\"}]"));
            EXPECT_EQ(migrated.value(QStringLiteral("SELECT count(*) FROM moves")).toInt(), 1);
            EXPECT_EQ(
                migrated.value(QStringLiteral("SELECT read_at FROM alert_history WHERE signature = 'sig1'"))
                    .toInt(),
                5);
            // The index that keeps the words' beginnings, whatever the file had before.
            EXPECT_TRUE(
                migrated
                    .value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'alert_history_words'"))
                    .toString()
                    .contains(QLatin1String("prefix=")));
        }
        // Opening it again leaves it as it is.
        ASSERT_TRUE(AlertDatabase::prepare(path).ok);

        SqliteAlertHistory history(path);
        const AlertHistoryPage all = QCoro::waitFor(history.page({}, std::nullopt, 100));
        ASSERT_TRUE(all.ok);
        ASSERT_EQ(all.rows.size(), 3);
        // Rows come newest first, so index 2 is the oldest, and it keeps the system name it was
        // stored with.
        EXPECT_EQ(all.rows.at(2).systemName, QStringLiteral("Old name"));
        // Typed without the accent or the capital, and still expected to find "Città".
        EXPECT_EQ(devicesOf(history, QStringLiteral("citta")), QStringList{QStringLiteral("Città vecchia")});
        // Only the beginning of a word, which is expected to match both doors, the newer one
        // first.
        EXPECT_EQ(devicesOf(history, QStringLiteral("por")),
                  (QStringList{QStringLiteral("Porta 2"), QStringLiteral("Porta 1")}));
        // The state is searchable like the device, and in lower case; all three old rows carry it.
        EXPECT_EQ(devicesOf(history, QStringLiteral("manomissione")).size(), 3);

        // New alerts join the old ones in the index, and the old ones leave it with their rows.
        const AlertHistoryRecord fresh{.systemId = QStringLiteral("s1"),
                                       .systemName = QStringLiteral("S"),
                                       .membersJson = QStringLiteral(R"({"device":"Porta nuova"})"),
                                       .signature = QStringLiteral("fresh"),
                                       .receivedAt = kOldAlertMs + 100,
                                       .notifiedAt = kOldAlertMs + 100};
        ASSERT_TRUE(QCoro::waitFor(history.record({fresh})));
        // The limit itself is not included: the rows at +0 and +1 go, the one at +2 stays, and the
        // count returned is 2.
        EXPECT_EQ(QCoro::waitFor(history.removeReceivedBefore(kOldAlertMs + 2)), std::optional<qint64>(2));
        EXPECT_EQ(devicesOf(history, QStringLiteral("porta")),
                  (QStringList{QStringLiteral("Porta nuova"), QStringLiteral("Porta 2")}));
        EXPECT_EQ(devicesOf(history, QStringLiteral("citta")), QStringList{});
        // Asks the index directly, because an entry left behind for a deleted row need not show in
        // a search that returns rows.
        Aside after(path);
        EXPECT_EQ(after
                      .value(QStringLiteral(
                          "SELECT count(*) FROM alert_history_words WHERE alert_history_words MATCH 'citta'"))
                      .toInt(),
                  0);
    }
}

} // namespace
