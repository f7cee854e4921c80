// The alert store comes back by itself, history and all: from a database unusable at the start (a
// folder in its place, a read-only mount or file, an immutable file) once the cause goes, and from
// a file damaged while the program runs, at once. Each time the unread lists, the seen sets and
// the history hold every alert of the run, and nothing is notified twice.
#include "app/models/json_text.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_signature.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/alert_history.h"
#include "app/platform/local_preferences_store.h"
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
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nubrela;

namespace {

using nubrela::testing::alertNumbered;
using nubrela::testing::alertsFrom;

Configuration system(const QString &id = QStringLiteral("cfg")) {
    Configuration::Fields fields;
    fields.id = id;
    fields.name = QStringLiteral("Centrale ") + id;
    fields.url = QStringLiteral("127.0.0.1");
    fields.port = 1;
    fields.enableAlertNotifications = true;
    return Configuration(fields);
}

// The alert numbers of a stored list: entries of an unread list, or signatures of a seen set.
QList<int> numbersOf(const std::optional<QString> &text) {
    QList<int> numbers;
    const std::optional<Json> decoded = text ? parseJson(*text) : std::nullopt;
    if (!decoded || !decoded->is_array()) return numbers;
    for (const Json &element : *decoded)
        numbers.append(
            element.is_string()
                ? QString::fromStdString(element.get<std::string>()).section(QLatin1Char('|'), 0, 0).toInt()
                : element.value("id", -1));
    return numbers;
}

struct Stored {
    QList<int> unread;
    QList<int> seen;
};

// What the file holds for a system, read as another program would.
Stored readDatabase(const QString &path, const QString &systemId) {
    const QList<std::optional<QString>> values = nubrela::testing::storedValues(
        path, {store_keys::unreadAlertsKey(systemId), store_keys::alertStateKey(systemId)});
    return Stored{numbersOf(values[0]), numbersOf(values[1])};
}

class AlertStoreRecovery : public ::testing::Test {
protected:
    QString iniPath() const { return dir.filePath(QStringLiteral("Nubrela.ini")); }
    QString databasePath() const { return LocalPreferencesStore::databasePathFor(iniPath()); }

    void close() {
        tracking.reset();
        history.reset();
        store.reset();
    }
    void open() {
        close();
        store = std::make_unique<LocalPreferencesStore>(iniPath());
        history = store->makeAlertHistory();
        EXPECT_TRUE(history) << "no alert history beside the unread lists";
        // The test tries the kept commits itself, when it wants.
        Durations durations = Durations::product();
        durations.alertStoreRetryFirst = durations.alertStoreRetryLongest = std::chrono::hours(1);
        tracking = std::make_unique<AlertTracking>(*store, notifications, durations);
        if (history) tracking->setHistory(history.get());
    }
    int poll(const AlertList &alerts, const QString &systemId = QStringLiteral("cfg")) {
        return QCoro::waitFor(tracking->notifyOnlyNewAlertsForConfig(
            system(systemId), AlertPollResult{qint64(alerts.size()), alerts}));
    }
    void read(int n) {
        QCoro::waitFor(
            tracking->removeUnreadAlerts(QStringLiteral("cfg"), {alertSignature(alertNumbered(n))}));
    }
    void retry() { QCoro::waitFor(tracking->retryKeptCommits()); }
    // The history as its screen reads it: "system n", with " read" once read; oldest first.
    QStringList historyRows() {
        if (!history) return {QStringLiteral("no history")};
        const AlertHistoryPage page = QCoro::waitFor(history->page({}, std::nullopt, 1000));
        EXPECT_TRUE(page.ok) << "the history cannot be read";
        QStringList rows;
        for (const AlertHistoryRow &row : page.rows)
            rows.prepend(QStringLiteral("%1 %2%3")
                             .arg(row.systemId)
                             .arg(Json::parse(row.membersJson.toStdString()).value("id", -1))
                             .arg(row.readAt ? QStringLiteral(" read") : QString()));
        return rows;
    }

    QTemporaryDir dir;
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertNotifications notifications{service, badge, QStringLiteral("en")};
    std::unique_ptr<LocalPreferencesStore> store;
    std::unique_ptr<AlertHistory> history;
    std::unique_ptr<AlertTracking> tracking;
};

// What makes the database unusable at the start, and what takes the cause away again.
enum class StartFault { folderInItsPlace, readOnly, immutable };

std::string faultName(const ::testing::TestParamInfo<StartFault> &info) {
    switch (info.param) {
    case StartFault::folderInItsPlace: return "FolderInItsPlace";
    case StartFault::readOnly: return "ReadOnly";
    case StartFault::immutable: return "Immutable";
    }
    return "Unknown";
}

bool setImmutable(const QString &path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Root writes a file whatever its mode: there the folder becomes a read-only mount, in a mount
// namespace of this process's own so that nothing outside sees it. Threads made afterwards (the
// store's) share it.
bool ownMountNamespace() {
    static const bool made =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

class AlertStoreUnusableAtStart : public AlertStoreRecovery,
                                  public ::testing::WithParamInterface<StartFault> {
protected:
    void TearDown() override {
        close();
        if (m_mounted) ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
        if (m_immutable) setImmutable(databasePath(), false);
    }

    // Empty when the cause is in place, else why this machine cannot make it.
    QString makeUnusable() {
        const QByteArray file = QFile::encodeName(databasePath());
        const QByteArray folder = QFile::encodeName(dir.path());
        switch (GetParam()) {
        case StartFault::folderInItsPlace:
            if (!QFile::rename(databasePath(), m_aside) || !QDir().mkpath(databasePath()))
                return QStringLiteral("the folder could not be made");
            return {};
        case StartFault::readOnly:
            if (::geteuid() != 0)
                return ::chmod(file.constData(), 0444) == 0 ? QString() : QStringLiteral("chmod failed");
            if (!ownMountNamespace())
                return QStringLiteral("running as root without a mount namespace of its own (unshare: %1), a "
                                      "read-only file cannot be made")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
            m_mounted = ::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0;
            if (!m_mounted ||
                ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return QStringLiteral("the read-only bind mount failed: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        case StartFault::immutable:
            m_immutable = setImmutable(databasePath(), true);
            if (!m_immutable)
                return QStringLiteral("this file system or this user cannot make a file immutable (%1)")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
        return QStringLiteral("unknown fault");
    }

    void cure() {
        const QByteArray folder = QFile::encodeName(dir.path());
        switch (GetParam()) {
        case StartFault::folderInItsPlace:
            ASSERT_TRUE(QDir(databasePath()).removeRecursively());
            ASSERT_TRUE(QFile::rename(m_aside, databasePath()));
            return;
        case StartFault::readOnly:
            if (!m_mounted) {
                ASSERT_EQ(::chmod(QFile::encodeName(databasePath()).constData(), 0600), 0);
                return;
            }
            ASSERT_EQ(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND, nullptr), 0)
                << std::strerror(errno);
            return;
        case StartFault::immutable:
            ASSERT_TRUE(setImmutable(databasePath(), false));
            m_immutable = false;
            return;
        }
    }

    QString m_aside = dir.filePath(QStringLiteral("kept"));
    bool m_mounted = false;
    bool m_immutable = false;
};

TEST_P(AlertStoreUnusableAtStart, EveryAlertOfTheRunReachesTheListsAndTheHistoryOnceTheCauseGoes) {
    // An earlier run left alert 9 unread, in the history too.
    open();
    ASSERT_EQ(poll(alertsFrom(9, 9)), 1);
    ASSERT_EQ(historyRows(), QStringList{QStringLiteral("cfg 9")});
    close();
    if (const QString cannot = makeUnusable(); !cannot.isEmpty()) GTEST_SKIP() << qPrintable(cannot);

    open();
    EXPECT_EQ(poll(alertsFrom(1, 2)), 2);
    EXPECT_NE(tracking->storeFailure(), StoreFailure::none);
    EXPECT_EQ(poll(alertsFrom(1, 3)), 1);
    read(1);
    // The operator looks at the history meanwhile: what it can show depends on the cause.
    QCoro::waitFor(history->page({}, std::nullopt, 10));
    retry();
    EXPECT_NE(tracking->storeFailure(), StoreFailure::none) << "the cause is still there";

    cure();
    retry();
    EXPECT_EQ(tracking->storeFailure(), StoreFailure::none);
    EXPECT_EQ(poll(alertsFrom(1, 4)), 1);
    EXPECT_EQ(tracking->storeFailure(), StoreFailure::none);
    EXPECT_EQ(historyRows(),
              (QStringList{QStringLiteral("cfg 9"), QStringLiteral("cfg 1 read"), QStringLiteral("cfg 2"),
                           QStringLiteral("cfg 3"), QStringLiteral("cfg 4")}));
    const Stored stored = readDatabase(databasePath(), QStringLiteral("cfg"));
    EXPECT_EQ(stored.unread, (QList<int>{9, 2, 3, 4}));
    EXPECT_EQ(stored.seen, (QList<int>{1, 2, 3, 4}));

    // A clean close leaves nothing out, and the next start notifies nothing again.
    open();
    const qsizetype shown = service.shown.size();
    EXPECT_EQ(poll(alertsFrom(1, 4)), 0);
    EXPECT_EQ(service.shown.size(), shown);
    EXPECT_EQ(historyRows(),
              (QStringList{QStringLiteral("cfg 9"), QStringLiteral("cfg 1 read"), QStringLiteral("cfg 2"),
                           QStringLiteral("cfg 3"), QStringLiteral("cfg 4")}));
}

INSTANTIATE_TEST_SUITE_P(Causes, AlertStoreUnusableAtStart,
                         ::testing::Values(StartFault::folderInItsPlace, StartFault::readOnly,
                                           StartFault::immutable),
                         faultName);

void overwriteTheStart(const QString &path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(QByteArray(8192, char(0xa5))), 8192);
    file.close();
}

TEST_F(AlertStoreRecovery, AFileDamagedWhileRunningIsNoticedAtTheNextCommitAndStartedAfreshFromMemory) {
    open();
    ASSERT_EQ(poll(alertsFrom(1, 3)), 3);
    ASSERT_EQ(poll(alertsFrom(1, 2), QStringLiteral("other")), 2);
    read(1);
    ASSERT_EQ(tracking->storeFailure(), StoreFailure::none);
    ASSERT_EQ(historyRows(),
              (QStringList{QStringLiteral("cfg 1 read"), QStringLiteral("cfg 2"), QStringLiteral("cfg 3"),
                           QStringLiteral("other 1"), QStringLiteral("other 2")}));
    overwriteTheStart(databasePath());

    {
        const nubrela::testing::LogCapture captured(QStringLiteral("nubrela.*.warning=true"));
        EXPECT_EQ(poll(alertsFrom(1, 4)), 1);
        // The notice the operator sees, and the log saying where the damaged file went.
        EXPECT_EQ(tracking->storeFailure(), StoreFailure::unreadable);
        const QStringList aside = captured.lines().filter(QStringLiteral("and a new one is started with"));
        EXPECT_EQ(aside.size(), 1) << qPrintable(captured.text());
    }
    QFile kept(databasePath() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the damaged file is not kept aside";
    EXPECT_EQ(kept.read(16), QByteArray(16, char(0xa5)));

    retry();
    EXPECT_EQ(tracking->storeFailure(), StoreFailure::none);
    // Every connection moves to the fresh file; the last one to leave the damaged file leaves
    // the fresh file's log alone.
    EXPECT_EQ(historyRows(),
              (QStringList{QStringLiteral("cfg 1 read"), QStringLiteral("cfg 2"), QStringLiteral("cfg 3"),
                           QStringLiteral("other 1"), QStringLiteral("other 2"), QStringLiteral("cfg 4")}));
    EXPECT_FALSE(store->readText(store_keys::unreadAlertsKey(QStringLiteral("never-seen"))));
    for (const QString &log : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        EXPECT_TRUE(QFileInfo::exists(databasePath() + log))
            << "the fresh file's " << qPrintable(log) << " is gone";
    EXPECT_EQ(poll(alertsFrom(1, 5)), 1);
    const QStringList wanted{QStringLiteral("cfg 1 read"), QStringLiteral("cfg 2"),   QStringLiteral("cfg 3"),
                             QStringLiteral("other 1"),    QStringLiteral("other 2"), QStringLiteral("cfg 4"),
                             QStringLiteral("cfg 5")};
    EXPECT_EQ(historyRows(), wanted);
    Stored stored = readDatabase(databasePath(), QStringLiteral("cfg"));
    EXPECT_EQ(stored.unread, (QList<int>{2, 3, 4, 5}));
    EXPECT_EQ(stored.seen, (QList<int>{1, 2, 3, 4, 5}));
    // The system that had no change since is in the fresh file as memory held it.
    stored = readDatabase(databasePath(), QStringLiteral("other"));
    EXPECT_EQ(stored.unread, (QList<int>{1, 2}));
    EXPECT_EQ(stored.seen, (QList<int>{1, 2}));

    open();
    const qsizetype shown = service.shown.size();
    EXPECT_EQ(poll(alertsFrom(1, 5)), 0);
    EXPECT_EQ(poll(alertsFrom(1, 2), QStringLiteral("other")), 0);
    EXPECT_EQ(service.shown.size(), shown);
    EXPECT_EQ(historyRows(), wanted);
}

// A file deleted under the running program (by a clean-up, or with its folder) is made again at
// the next commit with what the run holds, not left empty.
TEST_F(AlertStoreRecovery, AFileDeletedWhileRunningComesBackWithWhatTheRunHolds) {
    open();
    ASSERT_EQ(poll(alertsFrom(1, 3)), 3);
    ASSERT_EQ(poll(alertsFrom(1, 2), QStringLiteral("other")), 2);
    read(1);
    ASSERT_EQ(tracking->storeFailure(), StoreFailure::none);
    ASSERT_TRUE(QDir(QFileInfo(databasePath()).absolutePath()).removeRecursively());

    EXPECT_EQ(poll(alertsFrom(1, 4)), 1);
    EXPECT_EQ(tracking->storeFailure(), StoreFailure::none);
    EXPECT_EQ(historyRows(),
              (QStringList{QStringLiteral("cfg 1 read"), QStringLiteral("cfg 2"), QStringLiteral("cfg 3"),
                           QStringLiteral("other 1"), QStringLiteral("other 2"), QStringLiteral("cfg 4")}));
    Stored stored = readDatabase(databasePath(), QStringLiteral("cfg"));
    EXPECT_EQ(stored.unread, (QList<int>{2, 3, 4}));
    EXPECT_EQ(stored.seen, (QList<int>{1, 2, 3, 4}));
    stored = readDatabase(databasePath(), QStringLiteral("other"));
    EXPECT_EQ(stored.unread, (QList<int>{1, 2}));
    EXPECT_EQ(stored.seen, (QList<int>{1, 2}));
}

// A read that finds the file damaged sets the fresh start going as well; the next read gives what
// the run holds.
TEST_F(AlertStoreRecovery, ADamagedFileFoundByAReadIsStartedAfreshToo) {
    open();
    ASSERT_EQ(poll(alertsFrom(1, 2)), 2);
    overwriteTheStart(databasePath());
    const QStringList keys{store_keys::alertStateKey(QStringLiteral("cfg")),
                           store_keys::unreadAlertsKey(QStringLiteral("cfg"))};
    StoreReadResult read = QCoro::waitFor(store->readTexts(keys));
    EXPECT_TRUE(read.failed);
    EXPECT_EQ(read.failure, StoreFailure::unreadable);
    EXPECT_TRUE(QFileInfo::exists(databasePath() + QStringLiteral(".unreadable")));
    read = QCoro::waitFor(store->readTexts(keys));
    ASSERT_FALSE(read.failed);
    ASSERT_EQ(read.values.size(), 2);
    EXPECT_EQ(numbersOf(read.values[1]), (QList<int>{1, 2}));
    EXPECT_EQ(readDatabase(databasePath(), QStringLiteral("cfg")).seen, (QList<int>{1, 2}));
}

} // namespace
