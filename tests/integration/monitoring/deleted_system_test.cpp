/*
 * Takes a system away in the middle of its alert fetch and checks that the late answer leaves no
 * trace. The unit holds its reply while a case deletes the system or imports another list, then is
 * released with alerts that would otherwise be shown. Both cases share the fixture's provider,
 * monitor and stores, so each round first empties the list and the shown notifications.
 */
#include "home_screen_parts.h"

#include "app/features/home/config_file_actions.h"
#include "app/platform/testing/fake_file_dialogs.h"

#include <QFile>
#include <QTemporaryDir>

namespace nubrela::testing {
namespace {

using sim::RequestKind;

// A system goes while the cycle waits for its alerts: the unit holds its answer until the
// deletion (or the import that replaces the list) has happened, then answers with new alerts.
TEST_F(HomeScreenParts, ASystemGoneWhileItsAlertsAreFetchedLeavesNothingBehind) {
    QTemporaryDir folder;
    FakeFileDialogs fileDialogs;
    ConfigFileActions fileActions(
        provider, fileDialogs,
        {.translate = [](const QString &key) { return key; },
         .showNotice = [](const QString &) {},
         .clearStoredAlertData =
             [this](QString id) { return tracking.clearStoredAlertData(std::move(id)); }});

    struct Case {
        const char *name;
        std::function<void(const Configuration &gone)> takeAway;
    };
    const std::vector<Case> cases{
        {"deleted", // as the home screen deletes: its alert data first, then the record
         [this](const Configuration &gone) {
             // The monitor's fetch is still open while this clears the data, so a late write would
             // bring the entry back.
             QCoro::waitFor(tracking.clearStoredAlertData(gone.id()));
             provider.removeConfiguration(gone.id());
         }},
        {"imported away",
         [&](const Configuration &) {
             // A different system, so the imported list no longer holds the one being fetched. It
             // is there to replace the list, and no simulated unit is started for it.
             Configuration::Fields other;
             other.name = QStringLiteral("Elsewhere");
             other.url = QStringLiteral("127.0.0.1");
             other.port = 1;
             other.username = other.password = QStringLiteral("admin");
             const QString path = folder.filePath(QStringLiteral("config.nbr"));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(encodeConfigurations({Configuration(other)}).toUtf8());
             // Flushes the content to disk before the import opens the same path.
             file.close();
             fileDialogs.openPath = path;
             QCoro::waitFor(fileActions.importConfig());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may leave a system behind, such as the imported one, and the cycle
        // should meet just the new unit.
        for (const Configuration &config : provider.configurations())
            provider.removeConfiguration(config.id());
        service.shown.clear();
        const Configuration gone = addUnit(true, 2);
        sim::UnitSimulator &unit = *units.back();
        // Seen before, so the stored set is not empty when the deletion clears it.
        preferences.seed(store_keys::alertStateKey(gone.id()), QStringLiteral("[\"old\"]"));
        // Keeps the request open until clearFault(), which makes the overlap certain instead of a
        // matter of timing.
        unit.setFault(RequestKind::alerts, {.holdUntilCleared = true});

        monitor->setAlertRuntimeActive(true);
        monitor->pollAllOnce();
        // The request has to have reached the unit before the system goes; otherwise the cycle
        // might skip it and the late answer would go untested.
        ASSERT_TRUE(waitUntil([&] { return !unit.requests(RequestKind::alerts).empty(); }));
        c.takeAway(gone);
        // Makes sure that the system is really gone before the answer is let through.
        ASSERT_FALSE(std::any_of(provider.configurations().cbegin(), provider.configurations().cend(),
                                 [&](const Configuration &config) { return config.id() == gone.id(); }));
        unit.clearFault(RequestKind::alerts);
        ASSERT_TRUE(waitUntil([&] { return unit.requests(RequestKind::alerts).front().completed; }));
        // The unit having answered does not mean that the monitor has dealt with it, so the checks
        // wait for the cycle too.
        waitForCycleEnd();

        EXPECT_TRUE(service.shown.isEmpty());
        // No entry at all, not even an empty list: a value here would mean that the late answer
        // was stored for a system that no longer exists.
        EXPECT_EQ(preferences.readText(store_keys::alertStateKey(gone.id())), std::nullopt);
        EXPECT_EQ(preferences.readText(store_keys::unreadAlertsKey(gone.id())), std::nullopt);
        EXPECT_EQ(monitor->unreadAlertsCount(gone.id()), 0);
    }
}

} // namespace
} // namespace nubrela::testing
