#pragma once

#include "app/models/configuration.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

namespace nubrela {

class AlertNotifications;
class AlertTracking;
class PreferencesStore;
class SecureStore;
class StatusMonitor;

// Runs a callback once the current frame has been drawn. The home screen passes one bound to its
// window; tests pass one that runs the callback at once or from the event loop.
using AfterFrameHook = std::function<void(std::function<void()>)>;

// Keeps the alert machinery in step with the configuration list: whether any system wants alerts
// (which keeps the monitor polling), the background copy of the list, the notification service
// and the badge. Owned by the home screen next to its StatusMonitor, and gone with it.
class AlertRuntime : public QObject {
    Q_OBJECT
public:
    AlertRuntime(StatusMonitor &monitor, AlertTracking &tracking, AlertNotifications &notifications,
                 SecureStore &secureStore, PreferencesStore &preferences, AfterFrameHook afterFrame,
                 QObject *parent = nullptr);

    // Called with the list every time the home screen's body is drawn: a synchronisation follows
    // the next frame only when the list's alert-relevant content has changed.
    void scheduleAlertRuntimeSync(const ConfigurationList &configs);

    // Compact JSON of the eleven members that matter to alerts, per configuration, in list order.
    // It holds passwords: it lives only in memory and is never stored or logged.
    static QString buildAlertSyncFingerprint(const ConfigurationList &configs);

    QCoro::Task<> syncAlertRuntime(ConfigurationList configs);

    // Registers or cancels the background task where the platform has a scheduler; the desktop
    // has none, so it completes at once without doing anything.
    QCoro::Task<> configureBackgroundAlertPolling(bool alertsWanted);

private:
    QPointer<StatusMonitor> m_monitor;
    AlertTracking &m_tracking;
    AlertNotifications &m_notifications;
    SecureStore &m_secureStore;
    PreferencesStore &m_preferences;
    AfterFrameHook m_afterFrame;
    QString m_lastAlertSyncFingerprint;
};

} // namespace nubrela
