/*
 * Checks what is remembered about a unit between probes: the last recorded status and failure, the
 * time of the last good answer, and the moment its trouble is counted from. Each test feeds
 * record() a sequence of results with explicit times, so no real clock plays a part. The outcome
 * is read back through reasonFor(), which is empty before the first record and again after
 * forget().
 */
#include "app/monitoring/probe_reasons.h"

#include <gtest/gtest.h>

#include <vector>

namespace nubrela {
namespace {

TEST(ProbeReasons, KeepTheLastReasonAndTheTimeOfTheLastGoodAnswer) {
    const QString id = QStringLiteral("a");
    const QDateTime eight(QDate(2024, 5, 2), QTime(8, 0));
    ProbeReasons reasons;
    EXPECT_FALSE(reasons.reasonFor(id));

    reasons.record(id, {ConfigMonitorStatus::unreachable, {UnitFailureKind::refused}}, eight);
    ASSERT_TRUE(reasons.reasonFor(id));
    EXPECT_FALSE(reasons.reasonFor(id)->lastGoodAt.isValid()) << "never good in this run";

    // The good answer comes at 08:02:00 and two different failures follow at 08:02:10 and
    // 08:02:20. The later failure replaces the earlier one, while lastGoodAt stays at 08:02:00.
    reasons.record(id, {ConfigMonitorStatus::ok, {}}, eight.addSecs(120));
    reasons.record(id, {ConfigMonitorStatus::unreachable, {UnitFailureKind::timedOut}}, eight.addSecs(130));
    reasons.record(id, {ConfigMonitorStatus::wrongLogin, {UnitFailureKind::wrongLogin}}, eight.addSecs(140));
    const ProbeReason kept = *reasons.reasonFor(id);
    EXPECT_EQ(kept.status, ConfigMonitorStatus::wrongLogin);
    EXPECT_EQ(kept.failure.kind, UnitFailureKind::wrongLogin);
    EXPECT_EQ(kept.lastGoodAt, eight.addSecs(120));

    reasons.forget(id);
    EXPECT_FALSE(reasons.reasonFor(id));
}

// What the card's "since" stands for: a unit never good since the start has been in trouble since
// its first failed probe, one that was good since its last good answer.
TEST(ProbeReasons, TroubleBeganAtTheLastGoodAnswerOrElseTheFirstFailure) {
    using S = ConfigMonitorStatus;
    const QDateTime eight(QDate(2024, 5, 2), QTime(8, 2));
    struct Case {
        const char *name;
        std::vector<S> probes; // a minute apart from 08:02
        QDateTime since;
    };
    // In the third case the probes at 08:02, 08:03 and 08:04 fail, succeed and fail. The success
    // cancels the first failure, so trouble counts from 08:03.
    const Case cases[] = {
        {"never good: since the first failure", {S::unreachable, S::unreachable, S::wrongLogin}, eight},
        {"good first: since the last good answer",
         {S::ok, S::ok, S::unreachable, S::unreachable},
         eight.addSecs(60)},
        {"good again after a failure", {S::unreachable, S::ok, S::unreachable}, eight.addSecs(60)},
        {"only good: its last good answer", {S::ok}, eight},
    };
    for (const Case &c : cases) {
        ProbeReasons reasons;
        QDateTime at = eight;
        for (const S status : c.probes) {
            const UnitFailure failure{status == S::ok ? UnitFailureKind::none : UnitFailureKind::refused};
            reasons.record(QStringLiteral("a"), {status, failure}, at);
            at = at.addSecs(60);
        }
        EXPECT_EQ(reasons.reasonFor(QStringLiteral("a"))->troubleSince(), c.since) << c.name;
    }
}

} // namespace
} // namespace nubrela
