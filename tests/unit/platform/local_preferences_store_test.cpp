// The program's preferences store: small preferences in the INI file, the alert data in the
// database beside it, written off the interface thread, moved there once from older INI files,
// and a database that cannot be read kept aside.
#include "app/platform/local_preferences_store.h"
#include "app/platform/store_keys.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace nubrela;

namespace {

const QString kUnread = store_keys::unreadAlertsKey(QStringLiteral("c1"));
const QString kState = store_keys::alertStateKey(QStringLiteral("c1"));

// A connection of the test's own to the store's database, beside the store's two.
class DatabaseAside {
public:
    // Qt keeps connections by name and a second one under the same name replaces the first, so
    // only one object of this class may exist at a time. Used as a temporary, it is gone at the
    // end of the statement.
    explicit DatabaseAside(const QString &path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        db.setDatabaseName(path);
        db.open();
    }
    ~DatabaseAside() {
        // The handle used for closing is a temporary that ends with this statement.
        // removeDatabase() needs that, as no handle or query may still be using the connection.
        // Passing false keeps the lookup from opening it again.
        QSqlDatabase::database(name(), false).close();
        QSqlDatabase::removeDatabase(name());
    }
    bool exec(const QString &statement) {
        QSqlQuery query(QSqlDatabase::database(name(), false));
        return query.exec(statement);
    }
    // Empty when the row is missing and also when the statement fails, for instance because the
    // table does not exist.
    std::optional<QString> value(const QString &key) {
        QSqlQuery query(QSqlDatabase::database(name(), false));
        query.prepare(QStringLiteral("SELECT value FROM alert_data WHERE key = ?"));
        query.addBindValue(key);
        if (!query.exec() || !query.next()) return std::nullopt;
        return query.value(0).toString();
    }

private:
    static QString name() { return QStringLiteral("test-aside"); }
};

class LocalPreferencesStoreTest : public ::testing::Test {
protected:
    QString iniPath() const { return dir.filePath(QStringLiteral("Nubrela.ini")); }
    QString databasePath() const { return dir.filePath(QStringLiteral("Nubrela-alerts.sqlite")); }
    QStringList iniKeys() const { return QSettings(iniPath(), QSettings::IniFormat).allKeys(); }
    // A failed ASSERT_TRUE leaves only this helper, not the calling test. Opening with WriteOnly
    // cuts an existing file to nothing first, so the bytes given are its whole content.
    void writeFile(const QString &path, const QByteArray &bytes) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Destroyed after the test body has ended, when the stores declared there are already closed.
    QTemporaryDir dir;
};

TEST_F(LocalPreferencesStoreTest, AlertDataLivesInTheDatabaseAndTheRestInTheIniFile) {
    // With its brackets this text has 200,002 characters, to show that a long list comes back
    // whole.
    const QString longList = QStringLiteral("[") + QString(200'000, QLatin1Char('x')) + QStringLiteral("]");
    const QStringList texts = {QStringLiteral(""),
                               QStringLiteral("[]"),
                               QStringLiteral("àèìòù ✓ 漢字"),
                               QStringLiteral("line one\nline two"),
                               QStringLiteral("it's; DROP TABLE alert_data;--"),
                               longList};
    {
        // The block closes this store before the files are examined, so the values checked
        // afterwards come from the disk and not from its memory.
        LocalPreferencesStore store(iniPath());
        EXPECT_EQ(store.alertData().databasePath(), databasePath());
        ASSERT_TRUE(QCoro::waitFor(store.writeBool(store_keys::homeMonitoringEnabled, true)));
        ASSERT_TRUE(QCoro::waitFor(store.writeText(kState, QStringLiteral("[\"a|b\"]"))));
        ASSERT_TRUE(QCoro::waitFor(
            store.writeText(store_keys::roomUnsentReadsKey(QStringLiteral("u")), QStringLiteral("[\"r\"]"))));
        // The index serves as the configuration's id, which gives each text a key of its own.
        for (qsizetype i = 0; i < texts.size(); ++i)
            ASSERT_TRUE(
                QCoro::waitFor(store.writeText(store_keys::unreadAlertsKey(QString::number(i)), texts[i])));
        // Removing a key that was never written counts as a success.
        ASSERT_TRUE(QCoro::waitFor(store.remove(store_keys::unreadAlertsKey(QStringLiteral("gone")))));
    }
    EXPECT_EQ(iniKeys(), QStringList{QString(store_keys::homeMonitoringEnabled)});
    EXPECT_EQ(DatabaseAside(databasePath()).value(kState), QStringLiteral("[\"a|b\"]"));
    EXPECT_EQ(DatabaseAside(databasePath()).value(store_keys::roomUnsentReadsKey(QStringLiteral("u"))),
              QStringLiteral("[\"r\"]"));

    LocalPreferencesStore reopened(iniPath());
    EXPECT_EQ(reopened.readBool(store_keys::homeMonitoringEnabled), true);
    EXPECT_EQ(reopened.readText(kState), QStringLiteral("[\"a|b\"]"));
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(reopened.readText(store_keys::unreadAlertsKey(QString::number(i))), texts[i]) << i;
    ASSERT_TRUE(QCoro::waitFor(reopened.remove(kState)));
    EXPECT_FALSE(reopened.readText(kState));
    // Another store, with no memory of the key, confirms that the removal reached the database and
    // not just the store that asked for it.
    EXPECT_FALSE(LocalPreferencesStore(iniPath()).readText(kState));
}

TEST_F(LocalPreferencesStoreTest, AWriteHeldUpByTheDiskLeavesTheInterfaceThreadFree) {
    LocalPreferencesStore store(iniPath());
    // Creates the row before the lock is taken, so that the write under test is held up by the
    // lock alone.
    ASSERT_TRUE(QCoro::waitFor(store.writeText(kUnread, QStringLiteral("[1]"))));
    DatabaseAside other(databasePath());
    // Until the COMMIT below, SQLite lets no other connection write to this database.
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));

    // A QCoro task starts when it is created, so the write is already under way here, before
    // anyone waits for it.
    QCoro::Task<bool> write = store.writeText(kUnread, QStringLiteral("[1,2]"));
    EXPECT_FALSE(write.isReady());
    // Asked for, the change reads back at once.
    EXPECT_EQ(store.readText(kUnread), QStringLiteral("[1,2]"));
    // Only the event loop of this thread can let the write through; a write made on this thread
    // would wait here for the lock until it gave up.
    QTimer::singleShot(0, [&other] { other.exec(QStringLiteral("COMMIT")); });
    // Waiting runs the event loop, which fires the timer, which commits and frees the lock. The
    // timer therefore has to be set before this line.
    EXPECT_TRUE(QCoro::waitFor(std::move(write)));
    EXPECT_EQ(other.value(kUnread), QStringLiteral("[1,2]"));
}

TEST_F(LocalPreferencesStoreTest, ARefusedWriteFailsAndReadsAsTheValueBefore) {
    {
        // Fills two rows and closes, so that the store opened further down starts with nothing
        // remembered. The case of a key never read depends on that.
        LocalPreferencesStore store(iniPath());
        ASSERT_TRUE(QCoro::waitFor(store.writeText(kUnread, QStringLiteral("[1]"))));
        ASSERT_TRUE(QCoro::waitFor(store.writeText(kState, QStringLiteral("[\"s\"]"))));
    }
    DatabaseAside other(databasePath());
    // Triggers are part of the database itself, so they also act on the store's connections. All
    // three events are covered because a change may be carried out as any of them. ABORT undoes
    // the statement and reports an error, while reading still works.
    for (const char *event : {"INSERT", "UPDATE", "DELETE"})
        ASSERT_TRUE(other.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON alert_data "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(QLatin1String(event))));
    LocalPreferencesStore store(iniPath());
    EXPECT_EQ(store.readText(kUnread), QStringLiteral("[1]")); // read once, remembered
    struct Case {
        const char *name;
        // A function rather than a task: a task would start its write as soon as the table is
        // built, instead of in its own turn.
        std::function<QCoro::Task<bool>()> change;
        QString key;
        std::optional<QString> before;
    };
    const Case cases[] = {
        {"a key read before", [&] { return store.writeText(kUnread, QStringLiteral("[1,2]")); }, kUnread,
         QStringLiteral("[1]")},
        {"a key never read", [&] { return store.writeText(kState, QStringLiteral("[]")); }, kState,
         QStringLiteral("[\"s\"]")},
        {"a new key",
         [&] { return store.writeText(QStringLiteral("nbr_alert_state_new"), QStringLiteral("[]")); },
         QStringLiteral("nbr_alert_state_new"), std::nullopt},
        {"a removal", [&] { return store.remove(kUnread); }, kUnread, QStringLiteral("[1]")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A change reads back as soon as it is asked for, so a refused one has to be taken back:
        // after the failed "[1,2]" the key reads "[1]" again.
        EXPECT_FALSE(QCoro::waitFor(c.change()));
        EXPECT_EQ(store.readText(c.key), c.before);
    }
}

TEST_F(LocalPreferencesStoreTest, ChangesToOneKeyLandInTheOrderAsked) {
    LocalPreferencesStore store(iniPath());
    std::vector<QCoro::Task<bool>> writes;
    // The tasks are collected without waiting in between, so 52 changes to one key are asked for
    // in a row: 50 numbers, a removal and the last text.
    for (int i = 0; i < 50; ++i) writes.push_back(store.writeText(kUnread, QString::number(i)));
    writes.push_back(store.remove(kUnread));
    writes.push_back(store.writeText(kUnread, QStringLiteral("last")));
    // Read before any task has been waited for: the answer is the newest value asked for,
    // whichever one has reached the disk.
    EXPECT_EQ(store.readText(kUnread), QStringLiteral("last"));
    for (auto &write : writes) EXPECT_TRUE(QCoro::waitFor(std::move(write)));
    // The removal sits just before the last write, so a wrong order shows: with the removal
    // landing last there would be no row at all.
    EXPECT_EQ(DatabaseAside(databasePath()).value(kUnread), QStringLiteral("last"));
}

TEST_F(LocalPreferencesStoreTest, AlertKeysOfAnOlderIniFileMoveToTheDatabaseOnce) {
    {
        // Writes the INI file the way an older release left it. The values are saved at the latest
        // when the object is destroyed at the end of the block.
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue(store_keys::languageCode, QStringLiteral("en"));
        // The comma and the quotes matter: an unquoted comma separates list items in Qt's INI
        // format, and the value has to arrive in the database as one text.
        ini.setValue(kUnread, QStringLiteral("[{\"id\":1,\"device\":\"a, b\"}]"));
        ini.setValue(kState, QStringLiteral("[\"1|||||\"]"));
    }
    {
        LocalPreferencesStore store(iniPath());
        EXPECT_EQ(store.readText(kUnread), QStringLiteral("[{\"id\":1,\"device\":\"a, b\"}]"));
        EXPECT_EQ(store.readText(kState), QStringLiteral("[\"1|||||\"]"));
        EXPECT_EQ(store.readText(store_keys::languageCode), QStringLiteral("en"));
        // The INI copy must be gone by now. A key the database lacks is filled from the INI file,
        // so a copy left there would bring the removed list back at the next start.
        ASSERT_TRUE(QCoro::waitFor(store.remove(kUnread)));
    }
    EXPECT_EQ(iniKeys(), QStringList{QString(store_keys::languageCode)});
    // Once moved, the database's value is the one that counts: a removal stays removed.
    EXPECT_FALSE(LocalPreferencesStore(iniPath()).readText(kUnread));
}

TEST_F(LocalPreferencesStoreTest, AlertKeysFoundInTheIniAfterTheMoveFillWhatTheDatabaseLacks) {
    // An older release ran after the move and wrote its alerts to the INI file again (or a move
    // was cut before the INI copies went): a key the database lacks is taken, one both hold keeps
    // the database's newer value, and the INI copies go.
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue(kUnread, QStringLiteral("[1]"));
        ini.setValue(kState, QStringLiteral("[\"old\"]"));
    }
    {
        // Used directly, without the preferences store, so the move is done in the database while
        // the INI copies stay where they are.
        AlertDataStore database(databasePath());
        ASSERT_TRUE(
            database.moveFromIni({{kUnread, QStringLiteral("[1]")}, {kState, QStringLiteral("[\"old\"]")}}));
        // Writing nullopt removes the key. The database now lacks kUnread and holds a newer
        // kState, which gives one key for each of the two rules.
        ASSERT_TRUE(QCoro::waitFor(database.write(kUnread, std::nullopt)));
        ASSERT_TRUE(QCoro::waitFor(database.write(kState, QStringLiteral("[\"new\"]"))));
    }
    LocalPreferencesStore store(iniPath());
    EXPECT_EQ(store.readText(kUnread), QStringLiteral("[1]"));
    EXPECT_EQ(store.readText(kState), QStringLiteral("[\"new\"]"));
    // Both copies are gone, including that of kState, whose value was not taken.
    EXPECT_TRUE(iniKeys().isEmpty());
}

TEST_F(LocalPreferencesStoreTest, ADatabaseThatCannotBeOpenedLeavesTheIniCopiesInPlace) {
    // The settings object is a temporary, so the value is saved when it is destroyed at the end of
    // this statement.
    QSettings(iniPath(), QSettings::IniFormat).setValue(kUnread, QStringLiteral("[1]"));
    ASSERT_TRUE(QDir().mkpath(databasePath())); // a folder where the file should be
    {
        LocalPreferencesStore store(iniPath());
        EXPECT_FALSE(store.alertData().preparation().ok);
        // Without a database the write reports its failure to the caller instead of seeming to
        // succeed.
        EXPECT_FALSE(QCoro::waitFor(store.writeText(kState, QStringLiteral("[]"))));
    }
    // The move did not take place, so this is the only copy of the alerts. Deleting it would lose
    // them.
    EXPECT_EQ(QSettings(iniPath(), QSettings::IniFormat).value(kUnread).toString(), QStringLiteral("[1]"));
    // The folder is left where it is, unlike an unreadable file, which is renamed.
    EXPECT_TRUE(QFileInfo(databasePath()).isDir());
}

// Global because a Qt message handler is a plain function and cannot capture anything from the
// test.
QStringList g_warnings;
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtWarningMsg) g_warnings.append(message);
}

TEST_F(LocalPreferencesStoreTest, AnUnreadableDatabaseIsKeptAsideReportedAndStartedAfresh) {
    // This is a sound SQLite file that opens without error, so only its contents show that it is
    // not the store's own.
    const auto foreignDatabase = [this] {
        DatabaseAside other(databasePath());
        other.exec(QStringLiteral("CREATE TABLE something_else (x)"));
        other.exec(QStringLiteral("INSERT INTO something_else VALUES (42)"));
    };
    const auto laterLayout = [this] {
        { AlertDataStore database(databasePath()); }
        // The store above is closed by its own block before the version is changed. SQLite leaves
        // user_version to the program, and 7 marks a layout unknown to this release.
        DatabaseAside(databasePath()).exec(QStringLiteral("PRAGMA user_version=7"));
    };
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    // The second file has the right 16 opening bytes and then filler, 100 bytes in all, the size
    // of SQLite's header. The explicit length of 16 keeps the closing zero byte of the signature.
    const Case cases[] = {
        {"not a database", [this] { writeFile(databasePath(), QByteArray(8192, '\x17')); }},
        {"a cut-off database",
         [this] { writeFile(databasePath(), QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\xff')); }},
        {"another program's database", foreignDatabase},
        {"a layout this release does not know", laterLayout},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir fresh;
        // Gives each case an empty folder. The previous one passes to fresh and is deleted at the
        // end of the round. The functions ask for the path when called, so they write into the new
        // folder.
        dir.swap(fresh);
        QSettings(iniPath(), QSettings::IniFormat).setValue(store_keys::languageCode, QStringLiteral("en"));
        c.make();
        // Read before the store opens, since the store renames the file. The kept copy is compared
        // with these bytes.
        QFile original(databasePath());
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();

        g_warnings.clear();
        // Installed only while the store is constructed, so the single warning expected below has
        // to come from opening the database.
        const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
        {
            LocalPreferencesStore store(iniPath());
            qInstallMessageHandler(previous);
            const QString aside = store.alertData().preparation().keptAsidePath;
            EXPECT_EQ(aside, QString(databasePath() + QStringLiteral(".unreadable")));
            QFile kept(aside);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), bytes);
            ASSERT_EQ(g_warnings.size(), 1);
            EXPECT_TRUE(g_warnings.front().contains(aside));
            EXPECT_EQ(store.readText(store_keys::languageCode), QStringLiteral("en"));
            EXPECT_FALSE(store.readText(kUnread));
            // The fresh database must be usable at once, and the check after this block shows that
            // the value outlives the store.
            EXPECT_TRUE(QCoro::waitFor(store.writeText(kUnread, QStringLiteral("[1]"))));
        }
        EXPECT_EQ(LocalPreferencesStore(iniPath()).readText(kUnread), QStringLiteral("[1]"));
    }
}

TEST_F(LocalPreferencesStoreTest, ASecondUnreadableDatabaseDoesNotReplaceTheOneKeptBefore) {
    writeFile(databasePath(), QByteArray(4096, 'a'));
    { LocalPreferencesStore store(iniPath()); }
    // The store above has kept the first file aside and put a new database in its place, which
    // this second unreadable file overwrites.
    writeFile(databasePath(), QByteArray(4096, 'b'));
    LocalPreferencesStore store(iniPath());
    const QString second = store.alertData().preparation().keptAsidePath;
    // The plain ".unreadable" name is taken by the first file, so the second gets a further ending
    // after a dash. Both contents are then compared, the first with its 'a' bytes and the second
    // with its 'b' bytes.
    EXPECT_TRUE(second.startsWith(databasePath() + QStringLiteral(".unreadable-")));
    QFile first(databasePath() + QStringLiteral(".unreadable")), kept(second);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray(4096, 'a'));
    EXPECT_EQ(kept.readAll(), QByteArray(4096, 'b'));
}

} // namespace
