#pragma once

#include "app/models/durations.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/testing/fake_alert_sound_player.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/configuration_provider.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace nubrela::testing {

// The status monitor with everything below it as the home screen wires it: the real provider,
// tracking and notifications over fake stores, a fake notification server, badge and sound player.
// The monitor and its beep are held by pointer so that a test can let them go as a closing screen
// does. The provider has finished its first load when the constructor returns.
struct MonitoringStack {
    explicit MonitoringStack(Durations monitorDurations = {})
        : durations(monitorDurations) {
        QCoro::waitFor(provider.loadConfigurations());
        auto fakePlayer = std::make_unique<FakeAlertSoundPlayer>();
        player = fakePlayer.get();
        beep = std::make_unique<AlertBeep>(std::move(fakePlayer));
        monitor =
            std::make_unique<StatusMonitor>(provider, preferences, tracking, notifications, *beep, durations);
    }

    Durations durations;
    FakePreferencesStore preferences;
    FakeSecureStore secureStore;
    ConfigurationProvider provider{secureStore, preferences};
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertNotifications notifications{service, badge, QStringLiteral("en")};
    AlertTracking tracking{preferences, notifications};
    FakeAlertSoundPlayer *player = nullptr; // owned by beep
    std::unique_ptr<AlertBeep> beep;
    std::unique_ptr<StatusMonitor> monitor;
};

} // namespace nubrela::testing
