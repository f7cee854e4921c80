/*
 * Follows one configuration through failures, a good answer and removal, and checks what is
 * remembered about it at each step. The times are passed in, so no real clock takes part.
 */
#include "app/monitoring/probe_reasons.h"

#include <gtest/gtest.h>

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

    reasons.record(id, {ConfigMonitorStatus::ok, {}}, eight.addSecs(120));
    reasons.record(id, {ConfigMonitorStatus::unreachable, {UnitFailureKind::timedOut}}, eight.addSecs(130));
    reasons.record(id, {ConfigMonitorStatus::wrongLogin, {UnitFailureKind::wrongLogin}}, eight.addSecs(140));
    const ProbeReason kept = *reasons.reasonFor(id);
    EXPECT_EQ(kept.status, ConfigMonitorStatus::wrongLogin);
    EXPECT_EQ(kept.failure.kind, UnitFailureKind::wrongLogin);
    // The good answer came at 08:02:00, the failures after it at 08:02:10 and 08:02:20. Status and
    // kind follow the last failure, the time stays 08:02:00.
    EXPECT_EQ(kept.lastGoodAt, eight.addSecs(120));

    reasons.forget(id);
    EXPECT_FALSE(reasons.reasonFor(id));
}

} // namespace
} // namespace nubrela
