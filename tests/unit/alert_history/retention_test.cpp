// "Keep alert history": what each choice removes and keeps, applied at start and again by its
// timer.
#include "history_fixture.h"

#include "app/monitoring/alert_history_retention.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "tests/support/event_loop_waits.h"

using namespace nubrela;
using namespace nubrela::testing;
using namespace std::chrono_literals;

namespace {

// Alerts of known ages are recorded, a choice is put into the fake preferences, and
// AlertHistoryRetention decides what goes. Its clock is a function returning this fixed time, from
// which the ages are counted too, so no result depends on the day the tests run. One test applies
// each choice directly; the other leaves the work to start() and the timer.
const QDateTime kRetentionNow = QDateTime(QDate(2026, 12, 25), QTime(9, 0));

// Counts calendar days in local time, so the result stays at nine o'clock even when a clock change
// makes one of the days longer or shorter than 24 hours.
qint64 daysAgo(int days) {
    return kRetentionNow.addDays(-days).toMSecsSinceEpoch();
}

class RetentionTest : public HistoryFixture {
protected:
    // Each device is named after its age in days. Recording goes from oldest to newest, so results
    // read D0 first. It returns void because ASSERT_TRUE needs that.
    void recordAges() {
        ASSERT_TRUE(record({alert(QStringLiteral("s1"), QStringLiteral("D400"), QStringLiteral("Z"),
                                  QStringLiteral("S"), daysAgo(400)),
                            alert(QStringLiteral("s1"), QStringLiteral("D100"), QStringLiteral("Z"),
                                  QStringLiteral("S"), daysAgo(100)),
                            alert(QStringLiteral("s1"), QStringLiteral("D60"), QStringLiteral("Z"),
                                  QStringLiteral("S"), daysAgo(60)),
                            alert(QStringLiteral("s2"), QStringLiteral("D29"), QStringLiteral("Z"),
                                  QStringLiteral("S"), daysAgo(29)),
                            alert(QStringLiteral("s2"), QStringLiteral("D0"), QStringLiteral("Z"),
                                  QStringLiteral("S"), daysAgo(0))}));
    }
    FakePreferencesStore preferences;
};

// The ages fall between the choices: 30 days keeps D29 and drops D60, 90 drops D100, 365 drops
// D400. A missing or unknown value gives the same result as "90".
TEST_F(RetentionTest, EachChoiceRemovesWhatIsOlderAndNothingNewer) {
    struct Case {
        const char *stored; // nullptr: never chosen
        QStringList kept;   // newest first
    };
    // clang-format off
    const Case cases[] = {
        {nullptr,   {QStringLiteral("D0"), QStringLiteral("D29"), QStringLiteral("D60")}},
        {"30",      {QStringLiteral("D0"), QStringLiteral("D29")}},
        {"90",      {QStringLiteral("D0"), QStringLiteral("D29"), QStringLiteral("D60")}},
        {"365",     {QStringLiteral("D0"), QStringLiteral("D29"), QStringLiteral("D60"), QStringLiteral("D100")}},
        {"forever", {QStringLiteral("D0"), QStringLiteral("D29"), QStringLiteral("D60"), QStringLiteral("D100"), QStringLiteral("D400")}},
        {"7",       {QStringLiteral("D0"), QStringLiteral("D29"), QStringLiteral("D60")}}, // not a choice: the default
        {"garbage", {QStringLiteral("D0"), QStringLiteral("D29"), QStringLiteral("D60")}},
    };
    // clang-format on
    for (const Case &c : cases) {
        // All cases share one database, so it is emptied first; every alert recorded here is older
        // than the largest possible bound.
        ASSERT_TRUE(QCoro::waitFor(history->removeReceivedBefore(std::numeric_limits<qint64>::max())));
        recordAges();
        if (c.stored)
            preferences.seed(store_keys::alertHistoryKeep, QString::fromLatin1(c.stored));
        else
            QCoro::waitFor(preferences.remove(store_keys::alertHistoryKeep));
        // Made anew for each case, after the preference is set.
        AlertHistoryRetention retention(*history, preferences, Durations{}, [] { return kRetentionNow; });
        ASSERT_TRUE(QCoro::waitFor(retention.applyNow())) << (c.stored ? c.stored : "absent");
        EXPECT_EQ(devices(), c.kept) << (c.stored ? c.stored : "absent");
    }
}

TEST_F(RetentionTest, ItRunsAtStartAndAgainOnEachInterval) {
    preferences.seed(store_keys::alertHistoryKeep, QStringLiteral("30"));
    recordAges();
    Durations durations;
    // Short enough for a second pass to come while the test waits.
    durations.historyRetentionInterval = 20ms;
    AlertHistoryRetention retention(*history, preferences, durations, [] { return kRetentionNow; });
    int passes = 0;
    // Connected before start(), so that the first pass is counted too.
    QObject::connect(&retention, &AlertHistoryRetention::applied, [&] { ++passes; });
    retention.start();
    ASSERT_TRUE(waitUntil([&] { return passes >= 1; }));
    EXPECT_EQ(devices(), (QStringList{QStringLiteral("D0"), QStringLiteral("D29")}));

    // At 45 days this alert is already past the limit of 30. Nothing here calls applyNow(), so
    // only a pass of the timer can remove it.
    ASSERT_TRUE(record({alert(QStringLiteral("s3"), QStringLiteral("Late"), QStringLiteral("Z"),
                              QStringLiteral("S"), daysAgo(45))}));
    // Waits for the alert to vanish instead of counting passes, since a pass may end without
    // having seen the new row.
    ASSERT_TRUE(waitUntil([&] { return !devices().contains(QStringLiteral("Late")); }));
    EXPECT_EQ(devices(), (QStringList{QStringLiteral("D0"), QStringLiteral("D29")}));
}

} // namespace
