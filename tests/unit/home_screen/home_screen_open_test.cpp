/*
 * Drives the ways in which a console comes to be opened, and then the home screen's other actions:
 * delete, information, add, edit, import and export. A tap leads to a status check on a simulated
 * unit, and its outcome picks the console or a dialog; the tests follow this through the unit's
 * request log, the navigator's calls, the dialogs shown and the list of browser preparations.
 * Those records grow during a test, so the tables clear them or compare with counts taken just
 * before the action. Where a first frame has to start the work, the test attaches a real window
 * and shows it.
 */
#include "home_fixture.h"

#include "app/service/connection_ahead.h"
#include "app/service/unit_addresses.h"

#include <QAbstractSocket>
#include <QQuickWindow>

#include <memory>

namespace nubrela::testing {
namespace {

using sim::RequestKind;

// Each row makes the unit answer in one way and names the texts that must follow. The outcomes are
// not all errors of the connection: a refused login and an unreachable unit share a title and
// differ in message and reason, while a unit that answers with a web page gets a title of its own.
TEST_F(HomeFixture, ATapChecksTheUnitThenOpensTheConsoleOrSaysWhyNot) {
    struct Case {
        const char *name;
        std::function<void(sim::UnitSimulator &)> setUp;
        const char *wantTitle; // null: the console opens
        const char *wantMessage;
        const char *wantStatusWord; // the line on why, below the message
        const char *wantReason;
    };
    // clang-format off
    const Case cases[] = {
        {"enabled", [](sim::UnitSimulator &) {}, nullptr, nullptr, nullptr, nullptr},
        {"status 0", [](sim::UnitSimulator &u) { u.setEnabled(false); }, "not_enabled_title", "not_enabled_message",
         "status_not_enabled", "reason_not_enabled"},
        {"refused login", [](sim::UnitSimulator &u) { u.setCredentials("other", "secret"); }, "connection_error",
         "wrong_userpass_message", "status_wrong_login", "reason_wrong_login"},
        {"not the unit's service", [](sim::UnitSimulator &u) { u.setFault(RequestKind::status, {.body = "<html>"}); },
         "incompatible_title", "incompatible_message", "status_unknown", "reason_unexpected_answer"},
        {"server error", [](sim::UnitSimulator &u) { u.setFault(RequestKind::status, {.statusCode = 500}); },
         "connection_error", "system_unreachable", "status_unreachable", "reason_http_status"},
        {"never answers", [](sim::UnitSimulator &u) { u.setFault(RequestKind::status, {.neverAnswer = true}); },
         "connection_error", "system_unreachable", "status_unreachable", "reason_timed_out"},
    };
    // clang-format on
    std::vector<Configuration> configs;
    // One unit per row, all added before the screen opens, so cases[i], configs[i] and units[i]
    // belong together in the loop below.
    for (const Case &c : cases) {
        configs.push_back(addUnit());
        c.setUp(*units.back());
    }
    openHome();

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const auto pushesBefore = navigator.calls().size();
        const auto dialogsBefore = dialogs.shown().size();
        // Cleared for each row, so the exact comparison below sees the entries of this tap alone.
        preparations.clear();
        QCoro::waitFor(home->openConfiguration(configs[i]));
        EXPECT_EQ(units[i]->requests(RequestKind::status).size(), 1u) << "one check, no retry";
        // The console's browser is made ready during the check, and let go when it stays closed.
        QStringList wantPreparations{QStringLiteral("prepare ") + configs[i].id()};
        // The order counts too: for the unit that answers 500 the list is prepare, then abandon,
        // both with its id, while the enabled unit leaves prepare alone. An abandon that went
        // missing would leave a browser running for a console that never opened.
        if (c.wantTitle) wantPreparations.append(QStringLiteral("abandon ") + configs[i].id());
        EXPECT_EQ(preparations, wantPreparations);
        if (!c.wantTitle) {
            ASSERT_EQ(navigator.calls().size(), pushesBefore + 1);
            EXPECT_EQ(navigator.topScreen(), QStringLiteral("WebConsoleScreen"));
            // The opened screen keeps the configuration it was given, which shows that the console
            // got the tapped system and not another from the list.
            auto *console = static_cast<OpenedScreen *>(navigator.topState());
            ASSERT_TRUE(console->configuration);
            EXPECT_EQ(console->configuration->id(), configs[i].id());
            EXPECT_EQ(dialogs.shown().size(), dialogsBefore);
            navigator.popTop();
        } else {
            EXPECT_EQ(navigator.calls().size(), pushesBefore) << "no console";
            ASSERT_EQ(dialogs.shown().size(), dialogsBefore + 1);
            const auto &shown = dialogs.shown().back();
            EXPECT_EQ(shown.kind, QStringLiteral("message"));
            EXPECT_EQ(shown.title, tr(c.wantTitle));
            // Never probed by the monitor, so no time of a last good answer; the address without its query.
            const QString why = tr("status_reason").arg(tr(c.wantStatusWord), tr(c.wantReason).arg(500));
            const QString address =
                tr("status_reason_address").arg(QStringLiteral("http://127.0.0.1:%1").arg(configs[i].port()));
            // The text is compared whole: the message, an empty line, the reason, then the address
            // on a line of its own. The 500 put into the reason matters in the server error row;
            // arg leaves a text without a place marker as it is, so the other rows can share the
            // expression.
            EXPECT_EQ(shown.text.toStdString(),
                      QString(tr(c.wantMessage) + QStringLiteral("\n\n") + why + QLatin1Char('\n') + address)
                          .toStdString());
            EXPECT_FALSE(shown.text.contains(QStringLiteral("admin"))) << "no login in the dialog";
            EXPECT_EQ(shown.buttons, QStringList{tr("ok")});
        }
    }
}

// The console's view is read once the home screen is up; its browser, whose helper processes would
// stay in memory all day, starts only at a tap.
TEST_F(HomeFixture, TheConsolesViewIsReadAfterTheFirstFrameAndItsBrowserOnlyAtATap) {
    const Configuration config = addUnit();
    HomeScreenState &state = openHome();
    EXPECT_TRUE(navigator.preparedViews().isEmpty()) << "not before the home screen is drawn";

    // Up to here no window is attached, so there has been no frame; this one, attached to the
    // state and shown, supplies it.
    QQuickWindow window;
    state.attachWindow(&window);
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !navigator.preparedViews().isEmpty(); }));
    // The exact list also shows that the view was read once and that no other screen's view was
    // read ahead.
    EXPECT_EQ(navigator.preparedViews(), QStringList{QStringLiteral("WebConsoleScreen")});
    EXPECT_TRUE(preparations.isEmpty()) << "no browser made ahead of a tap";

    QCoro::waitFor(home->openConfiguration(config));
    // A single entry, and no abandon after it, since the check succeeded and the console took
    // over.
    EXPECT_EQ(preparations, QStringList{QStringLiteral("prepare ") + config.id()});
    EXPECT_EQ(navigator.topScreen(), QStringLiteral("WebConsoleScreen"));
    navigator.popTop();
}

// The pointer or the focus resting on a card is the sign that its console will open: its browser
// is made ready then, and not for a pointer that only passes over the cards.
TEST_F(HomeFixture, TheBrowserIsMadeReadyOnlyForTheCardThePointerRestsOn) {
    // A row is a series of enter and leave events, and the card still pointed at when they end is
    // the one to prepare. In the last row card 0 is entered before card 1 is left, as happens when
    // the focus moves; the late leave concerns card 1 and must not cancel the wait for card 0.
    struct Case {
        const char *name;
        std::vector<std::pair<int, bool>> moves; // card, pointed
        int wantPrepared;                        // card, or -1 for none
    };
    // clang-format off
    const Case cases[] = {
        {"nothing pointed",                {},                                      -1},
        {"passes over a card",             {{0, true}, {0, false}},                 -1},
        {"passes over to rest on another", {{0, true}, {0, false}, {1, true}},      1},
        {"rests on a card",                {{0, true}},                             0},
        {"the focus leaves for another",   {{1, true}, {0, true}, {1, false}},      0},
    };
    // clang-format on
    const Configuration configs[] = {addUnit(), addUnit()};
    HomeScreenState &state = openHome();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        preparations.clear();
        // The events follow one another without a wait, so the pointer never rests on a card that
        // it only passes over.
        for (const auto &[card, pointed] : c.moves) state.pointAtCard(configs[card].id(), pointed);
        if (c.wantPrepared < 0) {
            // Nothing happening can be shown only by waiting past the dwell after which a
            // preparation would have started.
            ASSERT_TRUE(waitPastLimit(services.durations().consoleLikelyDwell));
            EXPECT_TRUE(preparations.isEmpty()) << "no browser while no open is likely";
        } else {
            ASSERT_TRUE(waitUntil([&] { return !preparations.isEmpty(); }));
            EXPECT_EQ(preparations, QStringList{QStringLiteral("prepare ") + configs[c.wantPrepared].id()});
            // The check's connection is opened too, to that card's unit.
            std::unique_ptr<QAbstractSocket> ahead;
            // Taking a connection hands over its ownership, and the condition may run many times,
            // so the first socket found is kept and no further one is asked for.
            ASSERT_TRUE(waitUntil([&] {
                if (!ahead) ahead.reset(connection_ahead::take(*buildNbrStatusUri(configs[c.wantPrepared])));
                return ahead != nullptr;
            }));
        }
        // The wanted card's connection was taken just above, so from here on both units must have
        // none: neither one for the other card nor a second one for the same card.
        for (const Configuration &config : configs)
            EXPECT_EQ(std::unique_ptr<QAbstractSocket>(connection_ahead::take(*buildNbrStatusUri(config))),
                      nullptr)
                << "a connection opened where no open is likely";
        // Leaves both cards, so a pointer at rest in this row does not count as resting in the
        // next.
        for (const Configuration &config : configs) state.pointAtCard(config.id(), false);
    }
    // Covers all five rows at once: a connection opened ahead must stay silent, without a status
    // request, until there is a tap.
    EXPECT_TRUE(units[0]->requests(RequestKind::status).empty()) << "no check before a tap";
}

// The unit is switched off, so the check ends in a dialog, and holdOpen keeps that dialog on
// screen while the test looks at the check.
TEST_F(HomeFixture, TheStatusDialogsAreNotWaitedFor) {
    const Configuration config = addUnit();
    units[0]->setEnabled(false);
    openHome();
    dialogs.holdOpen = true;
    QCoro::waitFor(home->openConfiguration(config)); // would never end if the dialog were awaited
    // The dialog is still open although the check has returned, so the one did not wait for the
    // other.
    EXPECT_EQ(dialogs.openDialogs(), 1);
    // Lets the held dialog finish, so that nothing stays suspended when the test ends.
    dialogs.release();
}

// Three conditions must hold together: the option is on, a system is handed over, and the stored
// id is that system's. The last three rows take away one condition each and expect no request at
// all; the first four keep them and vary what the unit answers.
TEST_F(HomeFixture, AutoDirectOpensOnlyTheChosenSystemOnceAfterTheFirstFrame) {
    struct Case {
        const char *name;
        bool enabled;
        bool sameId; // the stored id is that of the system handed over
        bool handOver;
        std::function<void(sim::UnitSimulator &)> setUp;
        // The number tells how far the attempt went. A good probe is followed by the usual check,
        // which makes 2 and opens the console. A refused login or a unit that is not enabled ends
        // it after 1, in silence. A unit that answers 500 is asked once more, which makes 2, and
        // then the dialog appears.
        std::size_t wantStatusRequests;
        bool wantConsole;
        bool wantUnreachableDialog;
    };
    // clang-format off
    const Case cases[] = {
        {"answers ok: probe, then the check", true, true, true, [](sim::UnitSimulator &) {}, 2, true, false},
        {"refused login: nothing shown", true, true, true,
         [](sim::UnitSimulator &u) { u.setCredentials("x", "y"); }, 1, false, false},
        {"status 0: nothing shown", true, true, true, [](sim::UnitSimulator &u) { u.setEnabled(false); }, 1,
         false, false},
        {"unreachable twice: the dialog", true, true, true,
         [](sim::UnitSimulator &u) { u.setFault(RequestKind::status, {.statusCode = 500}); }, 2, false, true},
        {"another id stored: no probe", true, false, true, [](sim::UnitSimulator &) {}, 0, false, false},
        {"switched off: no probe", false, true, true, [](sim::UnitSimulator &) {}, 0, false, false},
        {"nothing handed over: no probe", true, true, false, [](sim::UnitSimulator &) {}, 0, false, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Configuration config = addUnit();
        c.setUp(*units.back());
        // Written before the screen opens and again in every row, so no row runs on the settings
        // of the one before.
        platform.preferences.seed(store_keys::autoDirectAccessEnabled, c.enabled);
        platform.preferences.seed(store_keys::autoDirectAccessConfigId,
                                  c.sameId ? config.id() : QStringLiteral("someone-else"));
        const auto dialogsBefore = dialogs.shown().size();
        const auto callsBefore = navigator.calls().size();
        // Opened anew for each row, because the attempt is tied to the first frame of a screen.
        HomeScreenState &state = openHome(c.handOver ? std::optional(config) : std::nullopt);

        // The screen's window draws its first frame, and that alone starts the attempt.
        QQuickWindow window;
        int frames = 0;
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
        state.attachWindow(&window);
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return frames >= 1; }));
        // Asks for at least the expected effects, so a row that expects none is settled at once.
        // The exact numbers are checked after the later frame and the pause, when a surplus
        // request would have arrived.
        const auto settledOn = [&] {
            const bool requestsDone =
                units.back()->requests(RequestKind::status).size() >= c.wantStatusRequests;
            const bool consoleDone = !c.wantConsole || navigator.calls().size() > callsBefore;
            const bool dialogDone = !c.wantUnreachableDialog || dialogs.shown().size() > dialogsBefore;
            return requestsDone && consoleDone && dialogDone;
        };
        ASSERT_TRUE(waitUntil(settledOn));
        // Later frames never start it again.
        const int drawn = frames;
        window.update();
        // Waits for a frame that was really drawn after the update, since asking for one does not
        // mean it has been shown.
        ASSERT_TRUE(waitUntil([&] { return frames > drawn; }));
        // Gives an unwanted second attempt time to reach the unit or open a dialog before the
        // counts are compared.
        sleepFor(150ms);

        EXPECT_EQ(units.back()->requests(RequestKind::status).size(), c.wantStatusRequests);
        const bool consoleOpened = navigator.calls().size() > callsBefore;
        EXPECT_EQ(consoleOpened, c.wantConsole);
        if (consoleOpened) {
            EXPECT_EQ(navigator.topScreen(), QStringLiteral("WebConsoleScreen"));
            navigator.popTop();
        }
        EXPECT_EQ(dialogs.shown().size(), dialogsBefore + (c.wantUnreachableDialog ? 1 : 0));
        if (c.wantUnreachableDialog) {
            EXPECT_TRUE(
                dialogs.shown().back().text.startsWith(tr("system_unreachable") + QStringLiteral("\n\n")));
            EXPECT_TRUE(dialogs.shown().back().text.contains(tr("reason_http_status").arg(500)));
        }
        // The next row adds its own system, so this one is removed to keep the list at one entry.
        // The simulators are not removed, which is why the loop looks at units.back().
        provider().removeConfiguration(config.id());
    }
}

// The systems hold 5 and 3 unread alerts, 8 in all, so after the first is deleted the remaining
// card and the badge must both show 3.
TEST_F(HomeFixture, DeletingAsksFirstThenRemovesTheSystemItsAlertsAndItsShareOfTheBadge) {
    const Configuration five = addUnit(true);
    const Configuration three = addUnit(true);
    addAlerts(0, 5);
    addAlerts(1, 3);
    openHome();
    runOneCycle();
    ASSERT_EQ(home->monitor().totalUnreadAlerts(), 8);
    // Makes sure the key was stored, so that its absence at the end means it was removed and not
    // that it never existed.
    ASSERT_TRUE(platform.preferences.contains(store_keys::unreadAlertsKey(five.id())));

    // Cancelled or dismissed: nothing changes.
    dialogs.confirmAnswer = false;
    QCoro::waitFor(home->deleteConfiguration(five));
    EXPECT_EQ(home->cards()->count(), 2);
    EXPECT_EQ(dialogs.shown().back().kind, QStringLiteral("confirm"));
    EXPECT_EQ(dialogs.shown().back().title, tr("delete_config_confirm_title"));
    EXPECT_EQ(dialogs.shown().back().buttons, (QStringList{tr("cancel"), tr("delete")}));

    dialogs.confirmAnswer = true;
    // Forgets the badge values from the polling, so the first one recorded from here on comes from
    // the deletion. It has to be 3 straight away, without an 8 written in between.
    platform.badge.counts.clear();
    QCoro::waitFor(home->deleteConfiguration(five));
    ASSERT_TRUE(waitForQueuedWork()); // the redraws the deletion queued
    ASSERT_EQ(home->cards()->count(), 1);
    EXPECT_EQ(home->cards()->cards()[0].configId, three.id());
    EXPECT_EQ(home->cards()->cards()[0].unreadAlertsCount, 3);
    ASSERT_FALSE(platform.badge.counts.isEmpty());
    EXPECT_EQ(platform.badge.counts.first(), 3);
    EXPECT_FALSE(platform.preferences.contains(store_keys::unreadAlertsKey(five.id())));
    EXPECT_FALSE(platform.preferences.contains(store_keys::alertStateKey(five.id())));
    // The clean-up goes by id and must leave the remaining system's stored alerts alone.
    EXPECT_TRUE(platform.preferences.contains(store_keys::unreadAlertsKey(three.id())));
}

// Asks for the dialog twice, with and without package information, and the record of dialogs tells
// the two apart.
TEST_F(HomeFixture, TheInformationDialogShowsTheVersionAndBuild) {
    openHome();
    QCoro::waitFor(home->showInfoDialog());
    ASSERT_EQ(dialogs.shownKinds(), QStringList{QStringLiteral("info")});
    const InfoDialogContent &info = dialogs.shown()[0].info;
    EXPECT_EQ(info.versionLine, QStringLiteral("1.1.2 (build 17)"));
    EXPECT_EQ(info.title, tr("info_title"));
    EXPECT_EQ(info.appName, tr("app_name"));
    EXPECT_EQ(info.infoMessage, tr("info_message"));
    EXPECT_EQ(info.okText, tr("ok"));

    // Without a version there is no dialog at all.
    platform.packageInfo.answer.reset();
    QCoro::waitFor(home->showInfoDialog());
    // Still the one dialog from the first call, so the second ended without showing anything.
    EXPECT_EQ(dialogs.shown().size(), 1);
}

// Adding and editing open the same form; what tells them apart is whether a configuration is
// handed over with it.
TEST_F(HomeFixture, AddEditAndSettingsOpenTheirScreens) {
    const Configuration config = addUnit();
    openHome();
    home->tapAdd();
    ASSERT_EQ(navigator.topScreen(), QStringLiteral("ConfigFormScreen"));
    EXPECT_FALSE(static_cast<OpenedScreen *>(navigator.topState())->configuration);
    navigator.popTop();

    home->editCard(config.id());
    ASSERT_EQ(navigator.topScreen(), QStringLiteral("ConfigFormScreen"));
    // Has to hold before the next line reads the id through the configuration, so a failure stops
    // the test here.
    ASSERT_TRUE(static_cast<OpenedScreen *>(navigator.topState())->configuration);
    EXPECT_EQ(static_cast<OpenedScreen *>(navigator.topState())->configuration->id(), config.id());
    navigator.popTop();
    ASSERT_TRUE(waitForQueuedWork());
    // A depth of 1 is the home screen alone. The queue is emptied first, so a screen pushed late
    // would be counted.
    EXPECT_EQ(navigator.depth(), 1);
}

// A round trip through one file: the export comes first because the import reads what it wrote. No
// system was added, so an empty list too must be written and read back as a success.
TEST_F(HomeFixture, ImportAndExportUseTheFileDialogsAndReportAtTheBottom) {
    openHome();
    const QString path = platform.paths.folder.filePath(QStringLiteral("out.nbr"));
    platform.fileDialogs.savePath = path;
    QCoro::waitFor(home->exportConfig());
    // The dialog is offered config.nbr, but the file goes to the path the operator picked,
    // out.nbr, and the notice names that path.
    EXPECT_EQ(platform.fileDialogs.saveRequests, QStringList{QStringLiteral("config.nbr")});
    EXPECT_EQ(dialogs.notices(), QStringList{tr("export_success") + QStringLiteral(" ") + path});

    platform.fileDialogs.openPath = path;
    QCoro::waitFor(home->importConfig());
    EXPECT_EQ(platform.fileDialogs.openRequests,
              QStringList{tr("config_file_kind") + QStringLiteral("|nbr")});
    // The export's notice is still in the record, so only the last entry belongs to the import.
    EXPECT_EQ(dialogs.notices().last(), tr("import_success"));
}

} // namespace
} // namespace nubrela::testing
