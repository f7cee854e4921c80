/*
 * Polls the systems of a stored list once, with no screen involved. A run builds its services from
 * the factory, reads the list as JSON text, then handles one system at a time: fetch its alerts,
 * pass them to the tracking. The badge is written last, from the unread count the tracking gives
 * for the systems handled.
 */
#include "app/monitoring/background_alert_task.h"

#include "app/models/configuration.h"
#include "app/models/json_text.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/background_task_scheduler.h"
#include "app/platform/preferences_store.h"
#include "app/platform/secure_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/certificate_pins.h"
#include "app/service/unit_web_service.h"

namespace nubrela {
namespace {

QCoro::Task<QString> readBackgroundList(SecureStore &secureStore, PreferencesStore &preferences) {
    // Text found in the secure store wins even when it is empty; the preferences are read only
    // when nothing was found there, and a miss in both gives an empty string.
    const SecureReadResult stored = co_await secureStore.read(store_keys::backgroundAlertConfigs);
    if (stored.found()) co_return stored.text;
    co_return preferences.readText(store_keys::backgroundAlertConfigs).value_or(QString());
}

} // namespace

QCoro::Task<bool> runBackgroundAlertTask(BackgroundAlertServicesFactory makeServices) {
    // Declared first, so destroyed last: the notifications and the tracking below are built on
    // references to these services.
    const std::unique_ptr<BackgroundAlertServices> services = makeServices();
    AlertNotifications notifications(services->notifications(), services->badge());
    AlertTracking tracking(services->preferences(), notifications);

    if (!co_await notifications.ensureNotificationsReady()) co_return false;

    const QString text = co_await readBackgroundList(services->secureStore(), services->preferences());
    if (text.trimmed().isEmpty()) {
        co_await notifications.updateAppBadgeCount(0);
        co_return true;
    }

    CertificatePins pins(services->secureStore());
    // A damaged list stops the polling where the damage is; the systems before it stay handled.
    ConfigurationList handled;
    // Text that does not parse, or is not an array, leaves `handled` empty, and the run still
    // reaches the badge update and returns true.
    const std::optional<Json> decoded = parseJson(text);
    if (decoded && decoded->is_array()) {
        for (const Json &element : *decoded) {
            if (!element.is_object()) break;
            std::optional<Configuration> config = Configuration::fromJson(element);
            if (!config) break;
            // Appended before the notification check, so the unread count at the end also covers
            // systems that are not polled.
            handled.append(*config);
            if (!config->enableAlertNotifications()) continue;
            // Only a unit already pinned, or one whose certificate verifies: pinning is the
            // program's, where the operator sees it.
            CertificateTrust trust = co_await pins.trustFor(*config);
            trust.pinOnFirstUse = false;
            AlertPollResult result = co_await fetchRecentAlerts(*config, services->durations, trust);
            co_await tracking.notifyOnlyNewAlertsForConfig(*config, std::move(result));
        }
    }

    co_await notifications.updateAppBadgeCount(co_await tracking.getUnreadAlertsCountForConfigs(handled));
    co_return true;
}

void nbrAlertBackgroundDispatcher(BackgroundTaskScheduler &scheduler,
                                  BackgroundAlertServicesFactory makeServices) {
    // The handler keeps the factory and copies it into each run, so a suspended run does not
    // depend on the handler's own copy.
    scheduler.executeTask([makeServices = std::move(makeServices)](QString, QVariantMap) {
        return runBackgroundAlertTask(makeServices);
    });
}

} // namespace nubrela
