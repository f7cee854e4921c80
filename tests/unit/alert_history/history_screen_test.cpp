// The history screen's state on the real history: its rows a page at a time, the search and the
// filters, a row's details, the CSV export; and the home screen's side of it (opening it, and
// the question about a deleted system's history).
#include "history_fixture.h"

#include "app/features/history/alert_history_screen_state.h"
#include "app/features/home/home_screen_state.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"
#include "tests/support/event_loop_waits.h"
#include "tests/support/short_durations.h"

#include <QFile>

using namespace nubrela;
using namespace nubrela::testing;

namespace {

// Local time, as no zone is given, so an expected text such as 2026-12-25 09:00:00 does not hang
// on the machine's zone.
const QDateTime kNow = QDateTime(QDate(2026, 12, 25), QTime(9, 0));

// Adds the app's services and screens to the prepared database. The test platform gets the real
// history, while dialogs and navigation are fakes that record what was asked of them.
class HistoryScreenTest : public HistoryFixture {
protected:
    void SetUp() override {
        // Has to run first: it creates the history whose raw pointer the platform borrows on the
        // next line, and that pointer must be set before the services are built from the platform.
        HistoryFixture::SetUp();
        platform.alertHistory = history.get();
        services = std::make_unique<Services>(platform.services(), shortDurations());
        screens = std::make_unique<ScreenFactory>(*services, navigator, dialogs);
        QCoro::waitFor(services->configurations().loadConfigurations());
    }
    // Takes things down in the reverse order of their making: the screen works on the factory's
    // context, and the factory refers to the services. The history belongs to the base fixture and
    // outlives all three.
    void TearDown() override {
        screen.reset();
        screens.reset();
        services.reset();
    }

    AlertHistoryScreenState &open(const QString &systemId = {}) {
        // The clock is passed in, so ranges such as today are counted from kNow and not from the
        // day the test runs. An empty id means every system. The reference returned holds until
        // the next open() or the teardown.
        screen = std::make_unique<AlertHistoryScreenState>(screens->context(), systemId, [] { return kNow; });
        waitForRows();
        return *screen;
    }
    void waitForRows() {
        // A timeout marks the test as failed but lets it go on, so the checks after it still
        // report what was shown.
        EXPECT_TRUE(waitUntil([this] { return !screen->rows()->loading(); }));
    }
    QStringList shownDevices() {
        QStringList found;
        AlertHistoryModel *rows = screen->rows();
        // Reads through the model's role, as a view would, and sees only the pages loaded so far.
        for (int i = 0; i < rows->rowCount(); ++i)
            found.append(rows->data(rows->index(i), AlertHistoryModel::DeviceRole).toString());
        return found;
    }
    Configuration addSystem(const QString &id, const QString &name) {
        Configuration::Fields fields;
        fields.id = id;
        fields.name = name;
        Configuration config(fields);
        services->configurations().addConfiguration(config);
        return config;
    }

    TestPlatform platform;
    std::unique_ptr<Services> services;
    // The fakes are declared before the factory that holds references to them, so they are
    // destroyed after it.
    FakeDialogPresenter dialogs;
    FakeNavigator navigator;
    std::unique_ptr<ScreenFactory> screens;
    std::unique_ptr<AlertHistoryScreenState> screen;
};

TEST_F(HistoryScreenTest, RowsComeAPageAtATimeNewestFirst) {
    QList<AlertHistoryRecord> records;
    // Each alert comes 1 ms after the one before, so D449 is the newest and D0 the last row of
    // all. The 450 are meant to exceed one page.
    for (int i = 0; i < 450; ++i)
        records.append(alert(QStringLiteral("s1"), QStringLiteral("D%1").arg(i), QStringLiteral("Z"),
                             QStringLiteral("S"), kNow.toMSecsSinceEpoch() + i));
    ASSERT_TRUE(record(records));
    AlertHistoryModel &rows = *open().rows();
    EXPECT_EQ(rows.rowCount(), AlertHistoryModel::defaultPageSize);
    EXPECT_EQ(rows.data(rows.index(0), AlertHistoryModel::DeviceRole).toString(), QStringLiteral("D449"));
    // The limit of 10 pages ends the loop even if the model kept offering more; the row count
    // below then fails instead of the test hanging.
    for (int pages = 0; rows.canFetchMore({}) && pages < 10; ++pages) {
        rows.fetchMore({});
        waitForRows();
    }
    EXPECT_EQ(rows.rowCount(), 450);
    EXPECT_TRUE(rows.complete());
    EXPECT_EQ(rows.data(rows.index(449), AlertHistoryModel::DeviceRole).toString(), QStringLiteral("D0"));
}

TEST_F(HistoryScreenTest, ARowShowsWhatHappenedAndWhetherItWasNotifiedAndRead) {
    ASSERT_TRUE(record({alert(QStringLiteral("s1"), QStringLiteral("Porta"), QStringLiteral("Zona 1"),
                              QStringLiteral("APERTA"), kNow.toMSecsSinceEpoch()),
                        alert(QStringLiteral("s1"), QStringLiteral("Finestra"), QStringLiteral("Zona 2"),
                              QStringLiteral("ALLARME"), kNow.toMSecsSinceEpoch() + 1, false)}));
    // Newest first, so index 1 is Porta, received 1 ms before Finestra. The signature is taken
    // from the stored row, not rebuilt by hand.
    const QString porta = page().rows.at(1).signature;
    ASSERT_TRUE(
        QCoro::waitFor(history->markRead(QStringLiteral("s1"), {porta}, kNow.toMSecsSinceEpoch() + 60'000)));
    // Opened only after the read mark is stored, so the first page already carries it.
    AlertHistoryModel &rows = *open().rows();
    const auto value = [&](int row, int role) { return rows.data(rows.index(row), role); };
    EXPECT_EQ(value(1, AlertHistoryModel::ReceivedRole).toString(), QStringLiteral("2026-12-25 09:00:00"));
    EXPECT_EQ(value(1, AlertHistoryModel::SystemNameRole).toString(), QStringLiteral("Name of s1"));
    EXPECT_EQ(value(1, AlertHistoryModel::InterfaceRole).toString(), QStringLiteral("Zona 1"));
    EXPECT_EQ(value(1, AlertHistoryModel::StateRole).toString(), QStringLiteral("APERTA"));
    // Notified 5 ms after the receipt, which shows as the same second.
    EXPECT_EQ(value(1, AlertHistoryModel::NotificationRole).toString(),
              services->tr("history_notified_at").arg(QStringLiteral("2026-12-25 09:00:00")));
    // Marked read 60,000 ms after nine o'clock, hence 09:01:00.
    EXPECT_EQ(value(1, AlertHistoryModel::ReadingRole).toString(),
              services->tr("history_read_at").arg(QStringLiteral("2026-12-25 09:01:00")));
    // Row 0 is Finestra, recorded without a notification time and never marked read, so it must
    // show as muted and unread.
    EXPECT_EQ(value(0, AlertHistoryModel::NotificationRole).toString(), services->tr("history_muted"));
    EXPECT_EQ(value(0, AlertHistoryModel::ReadingRole).toString(), services->tr("history_unread"));
    EXPECT_TRUE(value(0, AlertHistoryModel::MutedRole).toBool());
}

TEST_F(HistoryScreenTest, SearchAndFiltersChangeTheRowsAndTheLastOneWins) {
    // Against kNow the three alerts fall on 22 December at 09:00, and on 25 December at 07:00 and
    // 08:59.
    const qint64 now = kNow.toMSecsSinceEpoch();
    ASSERT_TRUE(record({alert(QStringLiteral("s1"), QStringLiteral("Porta ingresso"),
                              QStringLiteral("Zona 1"), QStringLiteral("APERTA"), now - 3 * 24 * 3600'000),
                        alert(QStringLiteral("s2"), QStringLiteral("Porta carraia"), QStringLiteral("Zona 2"),
                              QStringLiteral("APERTA"), now - 2 * 3600'000),
                        alert(QStringLiteral("s1"), QStringLiteral("Finestra"), QStringLiteral("Zona 1"),
                              QStringLiteral("ALLARME"), now - 60'000)}));
    AlertHistoryScreenState &state = open(QStringLiteral("s1"));
    EXPECT_EQ(shownDevices(), (QStringList{QStringLiteral("Finestra"), QStringLiteral("Porta ingresso")}));

    // Two changes before the first page comes: only the last filter's rows are shown.
    state.setSystemId(QString());
    state.setSearchText(QStringLiteral("port"));
    waitForRows();
    // Clearing the system brings in s2, and the beginning "port" leaves out Finestra.
    EXPECT_EQ(shownDevices(),
              (QStringList{QStringLiteral("Porta carraia"), QStringLiteral("Porta ingresso")}));

    state.setRangeChoice(AlertHistoryScreenState::Today);
    waitForRows();
    // Finestra is from today as well, but the search text still applies, so only one door is left.
    EXPECT_EQ(shownDevices(), QStringList{QStringLiteral("Porta carraia")});

    state.setSearchText(QString());
    state.setRangeChoice(AlertHistoryScreenState::ChosenRange);
    // The same day twice means that whole day, its last hour included; the alert of 22 December at
    // 09:00 falls inside.
    state.setChosenRange(QStringLiteral("2026-12-22"), QStringLiteral("2026-12-22"));
    waitForRows();
    EXPECT_EQ(shownDevices(), QStringList{QStringLiteral("Porta ingresso")});
    // An end before the start is reported as invalid and shows no rows; the two days are not
    // swapped.
    state.setChosenRange(QStringLiteral("2026-12-23"), QStringLiteral("2026-12-22"));
    waitForRows();
    EXPECT_FALSE(state.chosenRangeValid());
    EXPECT_EQ(shownDevices(), QStringList{});

    state.setRangeChoice(AlertHistoryScreenState::AnyTime);
    // The fixture's page() has no filter, so its first row is the newest alert, Finestra. The mark
    // is stored before the read filter is chosen, so that filter's query finds it.
    ASSERT_TRUE(QCoro::waitFor(history->markRead(QStringLiteral("s1"), {page().rows.at(0).signature}, now)));
    state.setReadChoice(AlertHistoryScreenState::OnlyRead);
    waitForRows();
    EXPECT_EQ(shownDevices(), QStringList{QStringLiteral("Finestra")});
}

// Gives the lower and upper time limit for each choice; nullopt leaves that side open. The last
// seven days reach back to the same time of day, not to midnight. The chosen days go into every
// call, but only ChosenRange may let them show in the result: for 20 to 21 December the upper
// limit is midnight at the start of the 22nd, so the last day counts in full.
TEST_F(HistoryScreenTest, TimeRangesByTable) {
    using S = AlertHistoryScreenState;
    const QDate day(2026, 12, 20);
    struct Case {
        S::Range range;
        std::optional<QDateTime> from;
        std::optional<QDateTime> before;
    };
    // clang-format off
    const Case cases[] = {
        {S::AnyTime,       std::nullopt,                          std::nullopt},
        {S::LastHour,      kNow.addSecs(-3600),                   std::nullopt},
        {S::Today,         QDateTime(kNow.date(), QTime(0, 0)),   std::nullopt},
        {S::LastSevenDays, kNow.addDays(-7),                      std::nullopt},
        {S::ChosenRange,   QDateTime(day, QTime(0, 0)),           QDateTime(day.addDays(2), QTime(0, 0))},
    };
    // clang-format on
    for (const Case &c : cases) {
        const auto [from, before] = S::timeBounds(c.range, kNow, day, day.addDays(1));
        // Turns the table's dates into the milliseconds timeBounds gives, keeping an open side
        // open.
        const auto ms = [](const std::optional<QDateTime> &t) {
            return t ? std::optional<qint64>(t->toMSecsSinceEpoch()) : std::nullopt;
        };
        EXPECT_EQ(from, ms(c.from)) << int(c.range);
        EXPECT_EQ(before, ms(c.before)) << int(c.range);
    }
}

TEST_F(HistoryScreenTest, SystemsAreTheListedOnesThenTheDeletedOnesUnderTheirLastName) {
    // Only s1 is a listed system. The id "gone" exists nowhere but in its alert, as a deleted
    // system's would, so its name has to come from the history.
    addSystem(QStringLiteral("s1"), QStringLiteral("Magazzino"));
    ASSERT_TRUE(record(
        {alert(QStringLiteral("s1"), QStringLiteral("Porta"), QStringLiteral("Z"), QStringLiteral("S"), 1),
         alert(QStringLiteral("gone"), QStringLiteral("Porta"), QStringLiteral("Z"), QStringLiteral("S"),
               2)}));
    AlertHistoryScreenState &state = open();
    // Waits for three entries: the one for every system, Magazzino and the deleted one.
    ASSERT_TRUE(waitUntil([&] { return state.systems().size() == 3; }));
    const auto name = [&](int i) {
        return state.systems().at(i).toMap().value(QStringLiteral("name")).toString();
    };
    EXPECT_EQ(name(0), services->tr("history_every_system"));
    EXPECT_EQ(name(1), QStringLiteral("Magazzino"));
    EXPECT_EQ(name(2), QStringLiteral("Name of gone"));
}

TEST_F(HistoryScreenTest, ARowsDetailsShowEveryMember) {
    ASSERT_TRUE(record({alert(QStringLiteral("s1"), QStringLiteral("Porta"), QStringLiteral("Zona 1"),
                              QStringLiteral("APERTA"), kNow.toMSecsSinceEpoch())}));
    open().openDetails(0);
    // The dialog need not be there when openDetails returns, so the test waits for the first one
    // recorded.
    ASSERT_TRUE(waitUntil([&] { return !dialogs.shown().isEmpty(); }));
    const FakeDialogPresenter::Shown &shown = dialogs.shown().back();
    EXPECT_EQ(shown.kind, QStringLiteral("alerts"));
    EXPECT_EQ(shown.alerts.systemName, QStringLiteral("Name of s1"));
    QStringList labels;
    // value(0) gives an empty box when there is none, so the checks below fail instead of reading
    // past the end.
    for (const AlertLine &line : shown.alerts.boxes.value(0))
        labels.append(line.label + QLatin1Char('=') + line.value);
    EXPECT_TRUE(labels.contains(QStringLiteral("device=Porta")));
    EXPECT_TRUE(labels.contains(QStringLiteral("interface=Zona 1")));
    EXPECT_TRUE(labels.contains(QStringLiteral("state=APERTA")));
}

TEST_F(HistoryScreenTest, TheExportWritesWhatIsShownReadableByItsOwnerOnly) {
    const qint64 now = kNow.toMSecsSinceEpoch();
    ASSERT_TRUE(record({alert(QStringLiteral("s1"), QStringLiteral("=Porta"), QStringLiteral("Zona, 1"),
                              QStringLiteral("APERTA"), now),
                        alert(QStringLiteral("s1"), QStringLiteral("Finestra"), QStringLiteral("Zona 2"),
                              QStringLiteral("S"), now + 1),
                        alert(QStringLiteral("s2"), QStringLiteral("Porta \"B\""), QStringLiteral("Zona 3"),
                              QStringLiteral("S"), now + 2)}));
    AlertHistoryScreenState &state = open();
    // Matches "=Porta" and the door named "B" but not Finestra, so the file shows whether the
    // export follows the search.
    state.setSearchText(QStringLiteral("porta"));
    waitForRows();
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    // The answer the fake save dialog gives in place of a user.
    platform.fileDialogs.savePath = path;
    QCoro::waitFor(state.exportCsv());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The mask keeps only the group and other bits, so the result must be empty; the owner's own
    // bits are not checked.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // Splitting at the line feed leaves the carriage return at each line's end, and an empty piece
    // after the last one.
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4); // header, two rows, and nothing after the last CR LF
    EXPECT_TRUE(lines.at(0).startsWith(QByteArray(services->tr("history_column_received").toUtf8() + ',')));
    // The newest alert comes first, as on the screen, and the quotes in its name are doubled.
    EXPECT_TRUE(lines.at(1).contains(",\"Porta \"\"B\"\"\",Zona 3,S,")) << lines.at(1).toStdString();
    // The first character brings the apostrophe to the device, and the comma brings the quotes to
    // the interface.
    EXPECT_TRUE(lines.at(2).contains(",\"'=Porta\",\"Zona, 1\",APERTA,")) << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(3).isEmpty());
    EXPECT_EQ(platform.fileDialogs.saveRequests, QStringList{QStringLiteral("alert-history.csv")});
    // The number told is that of the alerts, 2, without the header line.
    EXPECT_EQ(dialogs.notices().value(0), services->tr("history_export_done").arg(2).arg(path));

    // No path stands for a dialog closed without a choice.
    platform.fileDialogs.savePath = std::nullopt;
    QCoro::waitFor(state.exportCsv());
    EXPECT_EQ(dialogs.notices().size(), 1); // a cancel says nothing
    // The folder does not exist, so the file cannot be created and the second notice must tell of
    // the failure.
    platform.fileDialogs.savePath = dir.filePath(QStringLiteral("missing/folder/out.csv"));
    QCoro::waitFor(state.exportCsv());
    EXPECT_EQ(dialogs.notices().value(1), services->tr("history_export_failed"));
}

TEST_F(HistoryScreenTest, TheHomeScreenOpensItForEverySystemOrForOne) {
    const Configuration magazzino = addSystem(QStringLiteral("s1"), QStringLiteral("Magazzino"));
    // A starting value no call would set, so a screen that never opened is told apart from one
    // opened with an empty id.
    QString openedFor = QStringLiteral("<none>");
    screens->add(QStringLiteral("AlertHistoryScreen"), [&](ScreenContext &, ScreenArgs args) {
        openedFor = args.configuration ? args.configuration->id() : QString();
        return new QObject;
    });
    HomeScreenState home(screens->context(), std::nullopt);
    home.tapHistory(QString());
    EXPECT_EQ(openedFor, QString());
    home.tapHistory(magazzino.id());
    EXPECT_EQ(openedFor, magazzino.id());
    EXPECT_EQ(navigator.topScreen(), QStringLiteral("AlertHistoryScreen"));
}

TEST_F(HistoryScreenTest, DeletingASystemAsksWhetherToKeepItsHistoryAndKeepsItUnlessTold) {
    // The first two systems get one alert each and the third none, which covers keeping, removing
    // and not asking.
    const Configuration kept = addSystem(QStringLiteral("s1"), QStringLiteral("Magazzino"));
    const Configuration removed = addSystem(QStringLiteral("s2"), QStringLiteral("Deposito"));
    const Configuration empty = addSystem(QStringLiteral("s3"), QStringLiteral("Uffici"));
    ASSERT_TRUE(record(
        {alert(QStringLiteral("s1"), QStringLiteral("Porta"), QStringLiteral("Z"), QStringLiteral("S"), 1),
         alert(QStringLiteral("s2"), QStringLiteral("Finestra"), QStringLiteral("Z"), QStringLiteral("S"),
               2)}));
    HomeScreenState home(screens->context(), std::nullopt);

    // The answers are used in the order the questions come, so the second one belongs to the
    // history.
    dialogs.confirmAnswers = {true, false}; // delete the system; the history question dismissed
    QCoro::waitFor(home.deleteConfiguration(kept));
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown().at(1).title, services->tr("delete_history_title"));
    EXPECT_EQ(dialogs.shown().at(1).text,
              services->tr("delete_history_message").arg(QStringLiteral("Magazzino")));
    // Keeping comes first and removing second; the answer true stands for the second button.
    EXPECT_EQ(dialogs.shown().at(1).buttons,
              (QStringList{services->tr("delete_history_keep"), services->tr("delete_history_remove")}));
    EXPECT_TRUE(QCoro::waitFor(history->hasAlertsOf(kept.id())));

    dialogs.confirmAnswers = {true, true};
    QCoro::waitFor(home.deleteConfiguration(removed));
    EXPECT_FALSE(QCoro::waitFor(history->hasAlertsOf(removed.id())));
    // Read without a filter: the kept system's alert is still there although its configuration is
    // gone.
    EXPECT_EQ(devices(), QStringList{QStringLiteral("Porta")});

    // A single answer, since only the question about the system itself is expected.
    dialogs.confirmAnswers = {true};
    QCoro::waitFor(home.deleteConfiguration(empty));
    // Two dialogs for each of the first two systems and one for the third make five.
    EXPECT_EQ(dialogs.shown().size(), 5); // no history, no question
    EXPECT_EQ(services->configurations().configurations().size(), 0);
    // Ends the monitor's polling while the services it was built on still exist.
    home.monitor().stopPolling();
}

} // namespace
