#pragma once

#include "app/controlroom/desk_room_link.h"
#include "app/features/home/home_card_model.h"
#include "app/features/home/home_card_texts.h"
#include "app/models/certificate_trust.h"
#include "app/models/configuration.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_runtime.h"
#include "app/monitoring/app_lifecycle.h"
#include "app/monitoring/status_monitor.h"
#include "app/monitoring/unread_reminder.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace nubrela {

class AlertMutes;
class AlertTracking;
class ConfigFileActions;
struct ScreenContext;

// The main screen: one card per system, coloured by the status monitor it owns, with the alert
// runtime kept in step with the list. It stays at the bottom of the stack for the whole run, and
// its monitor keeps polling while other screens cover it.
// One class in several files, one concern each: home_screen_drawing (the cards), _opening (a
// system's console), _certificate (trusting a new one), _alerts, _mutes, _records (delete, import,
// export), _notices; this file builds the screen and takes the view's taps.
class HomeScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator")
    Q_PROPERTY(nubrela::HomeCardModel *cards READ cards CONSTANT)
    Q_PROPERTY(int blinkIntervalMs READ blinkIntervalMs CONSTANT)
    // Why alert data cannot be stored now (AlertStoreProblem); the view shows a lasting notice
    // while it is not none.
    Q_PROPERTY(int alertStoreProblem READ alertStoreProblem NOTIFY alertStoreProblemChanged)
    // What the screen says about a followed control room: empty while it is off or all is well.
    Q_PROPERTY(QString roomNotice READ roomNotice NOTIFY roomNoticeChanged)
public:
    enum AlertStoreProblem {
        NoProblem,
        DiskFull,
        NoPermission,
        LockedByAnotherProgram,
        Unreadable,
        OtherProblem
    };
    Q_ENUM(AlertStoreProblem)

    // The card's menu of notifications.
    enum MuteChoice { Unmute, MuteOneHour, MuteEightHours, MuteUntilUnmuted };
    Q_ENUM(MuteChoice)

    // autoDirect: the system to open at once after the first frame, when auto-direct access is on.
    HomeScreenState(ScreenContext &context, std::optional<Configuration> autoDirect,
                    QObject *parent = nullptr);
    ~HomeScreenState() override;

    HomeCardModel *cards() { return &m_cards; }
    int blinkIntervalMs() const;
    int alertStoreProblem() const;
    QString roomNotice() const;

    // --- what the view calls; each starts its flow without waiting for it
    Q_INVOKABLE void tapCard(const QString &configId);
    // The pointer or the focus came onto (pointed) or left a card: resting there, its console is
    // likely to open, and its browser is made ready.
    Q_INVOKABLE void pointAtCard(const QString &configId, bool pointed);
    Q_INVOKABLE void editCard(const QString &configId);
    Q_INVOKABLE void deleteCard(const QString &configId);
    Q_INVOKABLE void tapAlerts(const QString &configId);
    Q_INVOKABLE void muteCard(const QString &configId, int choice);
    // The alert history of every system (empty id) or of one.
    Q_INVOKABLE void tapHistory(const QString &configId);
    Q_INVOKABLE void tapInfo();
    Q_INVOKABLE void tapSettings();
    Q_INVOKABLE void tapAdd();
    Q_INVOKABLE void tapImport();
    Q_INVOKABLE void tapExport();
    // The window the screen is drawn in: its frames drive the after-frame work.
    Q_INVOKABLE void attachWindow(QObject *window);
    // A frame of the screen has been drawn.
    Q_INVOKABLE void frameDrawn();

    // --- the flows, for the wrappers above and for tests
    // The status check, then the console, or the dialog that says why not (not waited for).
    QCoro::Task<> openConfiguration(Configuration config);
    // The unit presented another certificate than its pinned one: the operator sees both
    // fingerprints and may trust the new one (not by default), after the access lock when set.
    // True when the new one is now pinned.
    QCoro::Task<bool> offerNewCertificate(Configuration config, PresentedCertificate presented);
    // The PIN or the biometric login, whichever is set; true at once when neither is.
    QCoro::Task<bool> confirmOperatorIdentity();
    // At most once per screen, after the first frame.
    void prepareConsoleView();
    QCoro::Task<> prepareLikelyOpen(Configuration config);
    QCoro::Task<> tryAutoDirectOpenIfNeeded();
    QCoro::Task<> deleteConfiguration(Configuration config);
    QCoro::Task<> showConfigAlertsDialog(Configuration config);
    QCoro::Task<> muteConfiguration(QString configId, MuteChoice choice);
    QCoro::Task<> showInfoDialog();
    QCoro::Task<> openSettings();
    QCoro::Task<> importConfig();
    QCoro::Task<> exportConfig();
    QCoro::Task<> loadMonitoringPrefAndSetup();

    void handleApplicationState(Qt::ApplicationState state);
    void handleLifecycle(AppLifecycleState state);

    const StatusMonitor &monitor() const { return m_monitor; }
    StatusMonitor &monitor() { return m_monitor; }
    UnreadReminder &reminder() { return m_reminder; }
    DeskRoomLink &room() { return m_room; }

Q_SIGNALS:
    void roomNoticeChanged();
    void alertStoreProblemChanged();

private:
    static QString cardAddress(const Configuration &config);
    // A deleted or replaced system's alert data and mute.
    static QCoro::Task<> clearSystemAlertData(AlertTracking &tracking, AlertMutes &mutes, QString configId);
    ConfigFileActions *makeFileActions();
    std::optional<Configuration> configurationById(const QString &configId) const;
    void redraw();
    void runAfterFrame(std::function<void()> callback);
    QString cardReason(ConfigMonitorStatus status, const std::optional<ProbeReason> &reason,
                       const HomeCardWords &words) const;
    void showStatusDialog(const QString &titleKey, const QString &messageKey, const QString &reason = {});
    // The dialog's line on why: the check's own reason, with the monitor's last good answer.
    QString checkReasonText(const Configuration &config, ConfigMonitorStatus status,
                            const UnitFailure &failure) const;
    HomeCardWords cardWords() const;
    void armMuteEnd(const QDateTime &nextEnd);
    void forgetMonitorStateOf(const QStringList &ids);
    QCoro::Task<> updateBadgeFromMonitor();

    ScreenContext &m_ctx;
    std::optional<Configuration> m_autoDirectConfiguration;
    bool m_autoDirectAttempted = false;
    bool m_firstFrameDrawn = false;
    bool m_redrawsHeld = false;
    QPointer<QObject> m_window;
    std::vector<std::function<void()>> m_afterFrame;

    HomeCardModel m_cards;
    AlertBeep m_beep;
    StatusMonitor m_monitor;
    DeskRoomLink m_room;
    UnreadReminder m_reminder;
    AlertRuntime m_runtime;
    QTimer m_muteEndTimer; // redraws the card whose mute ends first
    QTimer m_openLikely;   // the pointer has rested on m_pointedCard
    QString m_pointedCard;
    ConfigFileActions *m_fileActions = nullptr;
};

} // namespace nubrela
