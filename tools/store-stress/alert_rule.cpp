/*
 * Runs the alert tracking on the local store without end, so that a kill can land anywhere in it,
 * and in a later process checks what the store was left holding. Both halves number the same
 * systems through systemNumbered, so the check reads the keys that the tracking wrote. The check
 * compares the unread list with the set of seen signatures, after bringing both to plain lists of
 * signatures.
 */
#include "tools/store-stress/alert_rule.h"

#include "app/models/json_text.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_signature.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/local_preferences_store.h"
#include "app/platform/notification_service.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_badge_service.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <cstdio>

namespace nubrela::stress {
namespace {

constexpr int kSystems = 3;

// The flush matters: output to a pipe is buffered, and a kill would lose lines for work already
// done.
void say(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Says each notification as it is shown, so that the kill can be aimed right after it.
class SayingNotifications final : public NotificationService {
public:
    QCoro::Task<StartResult> start() override { co_return StartResult::started; }
    QCoro::Task<bool> show(int, QString title, QString body, QString) override {
        say(QStringLiteral("notified %1 %2").arg(title, QString::number(body.size())));
        co_return true;
    }
};

Configuration systemNumbered(int system) {
    Configuration::Fields fields;
    fields.id = QStringLiteral("rule-%1").arg(system);
    fields.name = QStringLiteral("S%1").arg(system);
    fields.url = QStringLiteral("127.0.0.1");
    fields.port = 1;
    fields.enableAlertNotifications = true;
    return Configuration(fields);
}

// Each list holds the one before it plus one alert: for a count of 3 the ids are 1, 2 and 3, and
// only 3 is new after a count of 2.
AlertList alertsUpTo(int count) {
    AlertList alerts;
    for (int n = 1; n <= count; ++n)
        alerts.push_back(
            Json{{"id", n}, {"logType", "A"}, {"device", "D" + std::to_string(n)}, {"time", "t"}});
    return alerts;
}

// With entries set, the elements are whole alerts whose signature is worked out here; otherwise
// they are the signatures themselves. A missing text gives an empty list and is no damage. The
// flag is only ever raised, never cleared, so one flag can serve several calls.
QStringList signaturesIn(const std::optional<QString> &text, bool entries, bool *damaged) {
    QStringList signatures;
    if (!text) return signatures;
    const std::optional<Json> decoded = parseJson(*text);
    if (!decoded || !decoded->is_array()) {
        *damaged = true;
        return signatures;
    }
    for (const Json &element : *decoded)
        signatures.append(entries ? alertSignature(element) : jsonTextForm(element).value_or(QString()));
    return signatures;
}

} // namespace

int alertsNotify() {
    LocalPreferencesStore store;
    SayingNotifications service;
    FakeBadgeService badge;
    AlertNotifications notifications(service, badge, QStringLiteral("en"));
    AlertTracking tracking(store, notifications);
    QList<int> counts;
    // Counting goes on from the stored set, so a restart after a kill still brings something new:
    // with 7 signatures stored, the first round polls 8 alerts.
    for (int system = 0; system < kSystems; ++system)
        counts.append(int(QCoro::waitFor(tracking.loadPreviousAlertSet(systemNumbered(system).id())).size()));
    for (;;) {
        for (int system = 0; system < kSystems; ++system) {
            const int count = ++counts[system];
            AlertList alerts = alertsUpTo(count);
            QCoro::waitFor(tracking.notifyOnlyNewAlertsForConfig(
                systemNumbered(system), AlertPollResult{qint64(count), std::move(alerts)}));
            // Checked before the "stored" line, so that line is not printed for a round whose
            // write failed. The comma prints the message and then returns 5.
            if (tracking.storeFailure() != StoreFailure::none)
                return say(QStringLiteral("the store failed")), 5;
            say(QStringLiteral("stored %1 %2").arg(system).arg(count));
        }
    }
}

int alertsRule() {
    LocalPreferencesStore store;
    qsizetype unreadCount = 0;
    qsizetype seenCount = 0;
    for (int system = 0; system < kSystems; ++system) {
        const QString id = systemNumbered(system).id();
        bool damaged = false;
        const QStringList unread =
            signaturesIn(store.readText(store_keys::unreadAlertsKey(id)), true, &damaged);
        const QStringList seen = signaturesIn(store.readText(store_keys::alertStateKey(id)), false, &damaged);
        if (damaged) return say(QStringLiteral("%1: a damaged list").arg(id)), 1;
        const QSet<QString> unreadSet(unread.cbegin(), unread.cend());
        // The set drops repeats, so the difference in size is the number of surplus copies: 5
        // entries with 4 different signatures give 1.
        if (unreadSet.size() != unread.size())
            return say(QStringLiteral("%1: %2 alerts in the unread list twice")
                           .arg(id)
                           .arg(unread.size() - unreadSet.size())),
                   1;
        // Only this direction is checked: an unread alert that is missing from the seen set
        // passes.
        for (const QString &signature : seen)
            if (!unreadSet.contains(signature))
                return say(QStringLiteral("%1: %2 seen but not unread").arg(id, signature)), 1;
        unreadCount += unread.size();
        seenCount += seen.size();
    }
    say(QStringLiteral("rule holds %1 %2").arg(unreadCount).arg(seenCount));
    return 0;
}

} // namespace nubrela::stress
