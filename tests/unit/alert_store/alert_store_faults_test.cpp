// The alert tracking on the real store when the store fails underneath it: another program holds
// the database past the wait, the file system fills up, the database cannot be opened until its
// cause goes. Each time: nothing notified is lost, nothing is doubled, the failure is told and
// goes once a commit lands. And the modes of everything the store writes, under umask 022.
#include "app/models/json_text.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_signature.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/local_preferences_store.h"
#include "app/platform/path_service.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"
#include "tests/support/log_capture.h"
#include "tests/unit/alert_store/numbered_alerts.h"
#include "tests/unit/alert_store/stored_values.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace nubrela;

namespace {

using nubrela::testing::alertNumbered;
using nubrela::testing::alertsFrom;

Configuration system() {
    Configuration::Fields fields;
    fields.id = QStringLiteral("cfg");
    fields.name = QStringLiteral("Centrale");
    fields.url = QStringLiteral("127.0.0.1");
    fields.port = 1;
    fields.enableAlertNotifications = true;
    return Configuration(fields);
}

QStringList signaturesOf(const std::optional<QString> &text, bool entries) {
    QStringList signatures;
    const std::optional<Json> decoded = text ? parseJson(*text) : std::nullopt;
    if (!decoded || !decoded->is_array()) return signatures;
    for (const Json &element : *decoded)
        signatures.append(entries ? alertSignature(element) : jsonTextForm(element).value_or(QString()));
    return signatures;
}

// What the database file holds, read by a connection of the test's own as another program would.
struct Stored {
    QStringList unread;
    QStringList seen;
};

Stored readDatabase(const QString &path) {
    const QList<std::optional<QString>> values =
        nubrela::testing::storedValues(path, {store_keys::unreadAlertsKey(QStringLiteral("cfg")),
                                              store_keys::alertStateKey(QStringLiteral("cfg"))});
    return Stored{signaturesOf(values[0], true), signaturesOf(values[1], false)};
}

// The operator's rule: every alert in the seen set is in the unread list, none is there twice.
void expectRuleHolds(const Stored &stored) {
    const QSet<QString> unread(stored.unread.cbegin(), stored.unread.cend());
    EXPECT_EQ(unread.size(), stored.unread.size()) << "an alert is in the unread list twice";
    for (const QString &signature : stored.seen)
        EXPECT_TRUE(unread.contains(signature)) << "seen but not unread: " << qPrintable(signature);
}

// Another program's connection to the database, holding its lock for as long as the test wants.
class OtherProgram {
public:
    explicit OtherProgram(const QString &path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        db.open();
    }
    ~OtherProgram() {
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    bool exec(const QString &statement) {
        QSqlQuery query(QSqlDatabase::database(kName, false));
        return query.exec(statement);
    }

private:
    static constexpr QLatin1StringView kName{"test-other-program"};
};

class AlertStoreFaults : public ::testing::Test {
protected:
    QString iniPath() const { return dir.filePath(QStringLiteral("Nubrela.ini")); }
    QString databasePath() const { return LocalPreferencesStore::databasePathFor(iniPath()); }

    void open(int busyTimeoutMs = AlertDatabase::defaultBusyTimeoutMs) {
        tracking.reset();
        store.reset();
        store = std::make_unique<LocalPreferencesStore>(iniPath(), busyTimeoutMs);
        tracking = std::make_unique<AlertTracking>(*store, notifications);
    }
    int poll(const AlertList &alerts) {
        return QCoro::waitFor(
            tracking->notifyOnlyNewAlertsForConfig(system(), AlertPollResult{qint64(alerts.size()), alerts}));
    }
    qsizetype unreadInMemory() {
        return QCoro::waitFor(tracking->loadUnreadAlerts(QStringLiteral("cfg"))).size();
    }
    // After the restart the same alerts come: none of them is new, none notified again.
    void expectNothingNewAfterARestart(const AlertList &alerts, qsizetype wantUnread) {
        open();
        const qsizetype shownBefore = service.shown.size();
        EXPECT_EQ(poll(alerts), 0);
        EXPECT_EQ(service.shown.size(), shownBefore);
        EXPECT_EQ(unreadInMemory(), wantUnread);
    }

    QTemporaryDir dir;
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertNotifications notifications{service, badge, QStringLiteral("en")};
    std::unique_ptr<LocalPreferencesStore> store;
    std::unique_ptr<AlertTracking> tracking;
};

TEST_F(AlertStoreFaults, ALockHeldPastTheWaitKeepsTheAlertsUntilItGoes) {
    open(100);
    ASSERT_EQ(poll(alertsFrom(1, 1)), 1);
    OtherProgram other(databasePath());
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));

    // The wait for the lock runs on the store's thread: this thread's events go on meanwhile.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(1);
    {
        const nubrela::testing::LogCapture captured(QStringLiteral("nubrela.*.warning=true"));
        EXPECT_EQ(poll(alertsFrom(1, 2)), 1);
        // One line for the one failed write, under the store's category, with the reason.
        const QStringList lines =
            captured.lines().filter(QStringLiteral("nubrela.platform: alert data: storing"));
        ASSERT_EQ(lines.size(), 1) << qPrintable(captured.text());
        EXPECT_TRUE(lines[0].contains(QStringLiteral("locked by another program"))) << qPrintable(lines[0]);
    }
    ticker.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(tracking->storeFailure(), StoreFailure::lockedByAnotherProgram);
    // Still locked: the kept alert is not new again, and the file holds the last commit whole.
    EXPECT_EQ(poll(alertsFrom(1, 2)), 0);
    EXPECT_EQ(service.shown.size(), 2);
    EXPECT_EQ(unreadInMemory(), 2);
    Stored stored = readDatabase(databasePath());
    EXPECT_EQ(stored.unread.size(), 1);
    expectRuleHolds(stored);

    ASSERT_TRUE(other.exec(QStringLiteral("COMMIT")));
    QCoro::waitFor(tracking->retryKeptCommits());
    EXPECT_EQ(tracking->storeFailure(), StoreFailure::none);
    stored = readDatabase(databasePath());
    EXPECT_EQ(stored.unread.size(), 2);
    EXPECT_EQ(stored.seen.size(), 2);
    expectRuleHolds(stored);
    expectNothingNewAfterARestart(alertsFrom(1, 2), 2);
}

TEST_F(AlertStoreFaults, AFullFileSystemKeepsTheAlertsUntilThereIsRoom) {
    open();
    ASSERT_EQ(poll(alertsFrom(1, 1)), 1);
    // A file may not grow past what it holds now: the next long commit finds the disk full.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const qint64 largest =
        std::max(QFileInfo(databasePath()).size(), QFileInfo(databasePath() + QStringLiteral("-wal")).size());
    rlimit full = before;
    full.rlim_cur = rlim_t(largest + 1024);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);

    EXPECT_EQ(poll(alertsFrom(1, 2000)), 1999);
    EXPECT_EQ(tracking->storeFailure(), StoreFailure::diskFull);
    EXPECT_EQ(poll(alertsFrom(1, 2000)), 0);
    EXPECT_EQ(service.shown.size(), 2);
    Stored stored = readDatabase(databasePath());
    EXPECT_EQ(stored.unread.size(), 1);
    expectRuleHolds(stored);

    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    QCoro::waitFor(tracking->retryKeptCommits());
    EXPECT_EQ(tracking->storeFailure(), StoreFailure::none);
    stored = readDatabase(databasePath());
    EXPECT_EQ(stored.unread.size(), 2000);
    expectRuleHolds(stored);
    expectNothingNewAfterARestart(alertsFrom(1, 2000), 2000);
}

TEST_F(AlertStoreFaults, ADatabaseUnusableAtStartIsUsedOnceItsCauseGoes) {
    // What an older run left, and then a folder where the database belongs.
    {
        LocalPreferencesStore first(iniPath());
        StoreBatch batch;
        batch.set(store_keys::unreadAlertsKey(QStringLiteral("cfg")),
                  compactJson(Json::array(
                      {unreadEntryFor(QStringLiteral("cfg"), QStringLiteral("Centrale"), alertNumbered(9))
                           .toJson()})));
        ASSERT_TRUE(QCoro::waitFor(first.commit(std::move(batch))).ok());
    }
    const QString aside = dir.filePath(QStringLiteral("kept"));
    ASSERT_TRUE(QFile::rename(databasePath(), aside));
    QFile::remove(databasePath() + QStringLiteral("-wal"));
    QFile::remove(databasePath() + QStringLiteral("-shm"));
    ASSERT_TRUE(QDir().mkpath(databasePath()));

    open();
    EXPECT_EQ(poll(alertsFrom(1, 2)), 2);
    EXPECT_EQ(tracking->storeFailure(), StoreFailure::unreadable);
    // The next cycles do not notify the whole list again.
    EXPECT_EQ(poll(alertsFrom(1, 2)), 0);
    EXPECT_EQ(poll(alertsFrom(1, 3)), 1);
    EXPECT_EQ(service.shown.size(), 2);
    QCoro::waitFor(tracking->retryKeptCommits());
    EXPECT_EQ(tracking->storeFailure(), StoreFailure::unreadable);

    // The cause goes: the database comes back, its old list merged with this run's alerts.
    ASSERT_TRUE(QDir(databasePath()).removeRecursively());
    ASSERT_TRUE(QFile::rename(aside, databasePath()));
    QCoro::waitFor(tracking->retryKeptCommits());
    EXPECT_EQ(tracking->storeFailure(), StoreFailure::none);
    const Stored stored = readDatabase(databasePath());
    EXPECT_EQ(stored.unread.size(), 4);
    EXPECT_EQ(stored.seen.size(), 3);
    expectRuleHolds(stored);
    expectNothingNewAfterARestart(alertsFrom(1, 3), 4);
}

// A batch is one transaction: a part the database cannot take (here rows for a table it does not
// keep) leaves every other part of it out too; a batch mixing alert data and preferences, which
// live in two files, is refused before anything is written.
TEST_F(AlertStoreFaults, ABatchIsAllOrNothing) {
    open();
    const QString unread = store_keys::unreadAlertsKey(QStringLiteral("cfg"));
    const QString seen = store_keys::alertStateKey(QStringLiteral("cfg"));
    StoreBatch withForeignRows;
    withForeignRows.set(unread, QStringLiteral("[{\"id\":1}]")).set(seen, QStringLiteral("[\"1\"]"));
    withForeignRows.addRow(QStringLiteral("sqlite_master"), {{QStringLiteral("name"), QStringLiteral("x")}});
    EXPECT_FALSE(QCoro::waitFor(store->commit(std::move(withForeignRows))).ok());
    StoreBatch mixed;
    mixed.set(unread, QStringLiteral("[{\"id\":1}]"))
        .set(QString(store_keys::languageCode), QStringLiteral("en"));
    EXPECT_FALSE(QCoro::waitFor(store->commit(std::move(mixed))).ok());
    open();
    EXPECT_FALSE(store->readText(unread));
    EXPECT_FALSE(store->readText(seen));
    EXPECT_FALSE(store->readText(QString(store_keys::languageCode)));
}

unsigned modeOf(const QString &path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return unsigned(status.st_mode & 07777);
}

TEST(AlertStoreModes, OwnerOnlyAfterAFirstStartUnderUmask022) {
    ::umask(022);
    QTemporaryDir root;
    const QString fresh = root.filePath(QStringLiteral("fresh/Nubrela"));
    const QString older = root.filePath(QStringLiteral("older/Nubrela"));
    // What an older release left, open to everyone: tightened at start.
    ASSERT_TRUE(QDir().mkpath(older));
    QFile::setPermissions(older, QFileDevice::Permissions(0x7755));
    const auto writeOpen = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ::chmod(QFile::encodeName(path).constData(), 0644);
    };
    writeOpen(older + QStringLiteral("/Nubrela.ini"), "[General]\nlanguage_code=en\n");
    writeOpen(older + QStringLiteral("/Nubrela-alerts.sqlite"), "not a database at all");
    ::chmod(QFile::encodeName(older).constData(), 0755);

    for (const QString &folder : {fresh, older}) {
        LocalPreferencesStore store(folder + QStringLiteral("/Nubrela.ini"));
        ASSERT_TRUE(QCoro::waitFor(store.writeText(QString(store_keys::languageCode), QStringLiteral("it"))));
        StoreBatch batch;
        batch.set(store_keys::unreadAlertsKey(QStringLiteral("cfg")), QStringLiteral("[]"));
        ASSERT_TRUE(QCoro::waitFor(store.commit(std::move(batch))).ok());
        // The log files exist while the store is open.
        ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Nubrela-alerts.sqlite-wal")));
        ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Nubrela-alerts.sqlite-shm")));
        struct Row {
            QString what;
            QString path;
            unsigned want;
        };
        QList<Row> rows = {
            {QStringLiteral("configuration folder"), folder, 0700},
            {QStringLiteral("INI file"), folder + QStringLiteral("/Nubrela.ini"), 0600},
            {QStringLiteral("alert database"), folder + QStringLiteral("/Nubrela-alerts.sqlite"), 0600},
            {QStringLiteral("its -wal"), folder + QStringLiteral("/Nubrela-alerts.sqlite-wal"), 0600},
            {QStringLiteral("its -shm"), folder + QStringLiteral("/Nubrela-alerts.sqlite-shm"), 0600},
        };
        if (folder == older)
            rows.append({QStringLiteral("the .unreadable copy"),
                         folder + QStringLiteral("/Nubrela-alerts.sqlite.unreadable"), 0600});
        for (const Row &row : rows) {
            SCOPED_TRACE(qPrintable(folder + QStringLiteral(": ") + row.what));
            ASSERT_TRUE(QFileInfo::exists(row.path));
            EXPECT_EQ(modeOf(row.path), row.want) << std::oct << modeOf(row.path);
        }
    }

    // The browser profiles live in the support folder; one an older release left open is closed.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString profile = support + QStringLiteral("/https/unit-1/Default");
    ASSERT_TRUE(QDir().mkpath(profile));
    for (const QString &path : {support, QString(support + QStringLiteral("/https")),
                                QString(support + QStringLiteral("/https/unit-1")), profile})
        ::chmod(QFile::encodeName(path).constData(), 0755);
    EXPECT_EQ(StandardPathService().applicationSupportFolder(), support);
    for (const QString &path : {support, QString(support + QStringLiteral("/https")),
                                QString(support + QStringLiteral("/https/unit-1")), profile}) {
        SCOPED_TRACE(qPrintable(path));
        EXPECT_EQ(modeOf(path), 0700u) << std::oct << modeOf(path);
    }
}

} // namespace
