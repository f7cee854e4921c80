#pragma once

#include "app/models/durations.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace nubrela {

class BackgroundTaskScheduler;
class BadgeService;
class NotificationService;
class PreferencesStore;
class SecureStore;

// The platform services of one background run, made fresh for it: the background task keeps its
// own notification client and flag, apart from the home screen's.
struct BackgroundAlertServices {
    virtual ~BackgroundAlertServices() = default;
    virtual NotificationService &notifications() = 0;
    virtual BadgeService &badge() = 0;
    virtual PreferencesStore &preferences() = 0;
    virtual SecureStore &secureStore() = 0;
    Durations durations{};
};

using BackgroundAlertServicesFactory = std::function<std::unique_ptr<BackgroundAlertServices>()>;

// One background run over the stored background list: the alerts of every system with alert
// notifications on are fetched and tracked as in the foreground (no status requests, no beep),
// then the badge is updated. False only when the notification service could not be started.
QCoro::Task<bool> runBackgroundAlertTask(BackgroundAlertServicesFactory makeServices);

// The entry point a background task scheduler starts without any screen: it registers the task
// handler and returns. No scheduler exists on the desktop, so nothing calls it there.
void nbrAlertBackgroundDispatcher(BackgroundTaskScheduler &scheduler,
                                  BackgroundAlertServicesFactory makeServices);

} // namespace nubrela
