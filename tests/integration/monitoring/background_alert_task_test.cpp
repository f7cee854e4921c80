/*
 * Runs the background alert check without the system's scheduler and compares its requests and
 * badge with what the stored list allows. A fake scheduler keeps the handler that the dispatcher
 * registers, and runTask() then calls it as the system would. The services handed to the run
 * borrow the fixture's fakes, so a test can seed the stores beforehand and read the badge
 * afterwards. One table of cases covers damaged, blank, old and unreachable input, with state
 * reset between them.
 */
#include "home_screen_parts.h"

#include "app/models/json_text.h"
#include "app/monitoring/background_alert_task.h"
#include "app/platform/background_task_scheduler.h"

namespace nubrela::testing {
namespace {

using sim::RequestKind;

class FakeScheduler final : public BackgroundTaskScheduler {
public:
    // Keeps the handler instead of running it, so the test decides when the task starts.
    void executeTask(TaskHandler handler) override { registered = std::move(handler); }
    TaskHandler registered;
};

// The background run's services: the test's fakes, handed out anew for every run.
struct BorrowedServices final : BackgroundAlertServices {
    // Holds references and owns nothing: the services object may go at the end of a run while the
    // fakes live on in the fixture.
    BorrowedServices(NotificationService &n, BadgeService &b, PreferencesStore &p, SecureStore &s)
        : n(n)
        , b(b)
        , p(p)
        , s(s) {}
    NotificationService &notifications() override { return n; }
    BadgeService &badge() override { return b; }
    PreferencesStore &preferences() override { return p; }
    SecureStore &secureStore() override { return s; }
    NotificationService &n;
    BadgeService &b;
    PreferencesStore &p;
    SecureStore &s;
};

class BackgroundAlertTask : public HomeScreenParts {
protected:
    // Registers and runs the task once, and gives its success flag. The scheduler stays alive
    // until the handler's task has finished, as waitFor() returns after that.
    bool runTask() {
        FakeScheduler scheduler;
        nbrAlertBackgroundDispatcher(scheduler, [this] {
            auto services = std::make_unique<BorrowedServices>(service, badge, preferences, secureStore);
            // The run gets the fixture's time limits in place of the defaults.
            services->durations = durations;
            return services;
        });
        return QCoro::waitFor(scheduler.registered(QStringLiteral("nbr-alerts"), {}));
    }
};

TEST_F(BackgroundAlertTask, PollsTheStoredListUpToItsFirstDamagedElement) {
    std::vector<Configuration> configs;
    for (int i = 0; i < 4; ++i) configs.push_back(addUnit(true, 1));
    const QString all = encodeConfigurations({configs.begin(), configs.end()});
    Json damaged = configurationsToJson({configs.begin(), configs.end()});
    // Valid JSON, but not an object. The two elements before it are still polled, while the sound
    // fourth one after it is not, hence the fetches {1, 1, 0, 0} and a badge of 2.
    damaged[2] = 42;

    struct Case {
        const char *name;
        std::optional<QString> secure, legacy;
        NotificationService::StartResult start;
        bool wantSuccess;
        std::vector<std::size_t> wantFetches; // per unit
        // No value means that the badge must not be set at all, which differs from being set to 0.
        std::optional<int> wantBadge;
    };
    // clang-format off
    const Case cases[] = {
        {"the third element is not an object",
         compactJson(damaged),
         std::nullopt,
         NotificationService::StartResult::started,
         true,
         {1, 1, 0, 0},
         2},
        {"a blank list",
         QStringLiteral("  \n"),
         std::nullopt,
         NotificationService::StartResult::started,
         true,
         {0, 0, 0, 0},
         0},
        {"not an array",
         QString(QStringLiteral(R"({"id":1})")),
         std::nullopt,
         NotificationService::StartResult::started,
         true,
         {0, 0, 0, 0},
         0},
        {"only the old preferences copy",
         std::nullopt,
         all,
         NotificationService::StartResult::started,
         true,
         {1, 1, 1, 1},
         4},
        {"the notification service cannot be reached",
         all,
         std::nullopt,
         NotificationService::StartResult::failed,
         false,
         {0, 0, 0, 0},
         std::nullopt},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        secureStore.seed(store_keys::backgroundAlertConfigs, c.secure.value_or(QString()));
        // A missing entry and an empty one are different cases, so the empty text seeded above is
        // removed when the case has no secure copy.
        if (!c.secure) QCoro::waitFor(secureStore.remove(store_keys::backgroundAlertConfigs));
        if (c.legacy) preferences.seed(store_keys::backgroundAlertConfigs, *c.legacy);
        for (auto &unit : units) unit->clearRequests();
        // Forgets the alerts seen in the case before; otherwise the same ones would no longer
        // count as new and the badge would differ.
        for (const Configuration &config : configs)
            QCoro::waitFor(tracking.clearStoredAlertData(config.id()));
        badge.counts.clear();
        service.startResult = c.start;

        EXPECT_EQ(runTask(), c.wantSuccess);
        for (std::size_t i = 0; i < units.size(); ++i) {
            EXPECT_EQ(units[i]->requests(RequestKind::alerts).size(), c.wantFetches[i]) << "unit " << i;
            // The background run fetches alerts without probing the unit's status.
            EXPECT_TRUE(units[i]->requests(RequestKind::status).empty());
        }
        if (c.wantBadge)
            EXPECT_EQ(badge.counts, QList<int>{*c.wantBadge});
        else
            EXPECT_TRUE(badge.counts.isEmpty());
    }
    // Checked once over the whole table: no case may have sounded a beep.
    EXPECT_TRUE(events.filter(QStringLiteral("beep")).isEmpty());
}

} // namespace
} // namespace nubrela::testing
