#pragma once

#include "app/features/control_room/control_room_settings_state.h"
#include "app/screens/screen_factory.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

namespace nubrela {

class BiometricAuthenticator;

// The options of the application: language, monitoring, the console's self-hiding controls,
// auto-direct access, biometric login and the access PIN. Each change is shown at once and written
// in the background; a failed write is ignored. The screen also repairs an auto-direct choice
// whose system no longer exists.
class SettingsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator")
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
    // The shipped languages' codes in the order shown; the view names each by its "language_<code>" text.
    Q_PROPERTY(QStringList languageChoices READ languageChoices CONSTANT)
    Q_PROPERTY(bool homeMonitoringEnabled READ homeMonitoringEnabled NOTIFY changed)
    Q_PROPERTY(bool autoHideWebControls READ autoHideWebControls NOTIFY changed)
    Q_PROPERTY(bool autoDirectAccessEnabled READ autoDirectAccessEnabled NOTIFY changed)
    Q_PROPERTY(QString autoDirectConfigId READ autoDirectConfigId NOTIFY changed)
    Q_PROPERTY(bool biometricLoginEnabled READ biometricLoginEnabled NOTIFY changed)
    Q_PROPERTY(bool biometricAvailable READ biometricAvailable NOTIFY changed)
    Q_PROPERTY(bool prefsLoaded READ prefsLoaded NOTIFY changed)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed)
    Q_PROPERTY(bool keepWatchingEnabled READ keepWatchingEnabled NOTIFY changed)
    // False where no tray can show the program: closing the window then ends it.
    Q_PROPERTY(bool keepWatchingAvailable READ keepWatchingAvailable NOTIFY changed)
    Q_PROPERTY(bool startAtLoginEnabled READ startAtLoginEnabled NOTIFY changed)
    Q_PROPERTY(bool startAtLoginAvailable READ startAtLoginAvailable NOTIFY changed)
    // Minutes between reminders of unread alerts, 0 for off; the choices in the order shown.
    Q_PROPERTY(int unreadReminderMinutes READ unreadReminderMinutes NOTIFY changed)
    Q_PROPERTY(QVariantList unreadReminderChoices READ unreadReminderChoices CONSTANT)
    // Days the alert history keeps an alert, 0 for forever; shown only where there is a history.
    Q_PROPERTY(int alertHistoryKeepDays READ alertHistoryKeepDays NOTIFY changed)
    Q_PROPERTY(bool alertHistoryAvailable READ alertHistoryAvailable CONSTANT)
    // The choices in the order shown.
    Q_PROPERTY(QVariantList alertHistoryKeepChoices READ alertHistoryKeepChoices CONSTANT)
    // Every configuration in list order, as {id, name}.
    Q_PROPERTY(QVariantList configOptions READ configOptions NOTIFY configurationsChanged)
    // The entry the system drop-down shows; -1 with no configurations.
    Q_PROPERTY(int autoDirectIndex READ autoDirectIndex NOTIFY changed)
    Q_PROPERTY(bool autoDirectSystemRowDimmed READ autoDirectSystemRowDimmed NOTIFY changed)
    Q_PROPERTY(bool autoDirectSystemRowResponds READ autoDirectSystemRowResponds NOTIFY changed)
    Q_PROPERTY(nubrela::ControlRoomSettingsState *controlRoom READ controlRoom CONSTANT)

public:
    explicit SettingsScreenState(ScreenContext &context, QObject *parent = nullptr);

    QString languageCode() const;
    bool homeMonitoringEnabled() const { return m_homeMonitoringEnabled; }
    bool autoHideWebControls() const { return m_autoHideWebControls; }
    bool autoDirectAccessEnabled() const { return m_autoDirectAccessEnabled; }
    const QString &autoDirectConfigId() const { return m_autoDirectConfigId; }
    bool biometricLoginEnabled() const { return m_biometricLoginEnabled; }
    bool biometricAvailable() const { return m_biometricAvailable; }
    bool prefsLoaded() const { return m_prefsLoaded; }
    bool hasPin() const;
    bool keepWatchingEnabled() const;
    bool keepWatchingAvailable() const;
    bool startAtLoginEnabled() const;
    bool startAtLoginAvailable() const;
    int unreadReminderMinutes() const { return m_unreadReminderMinutes; }
    int alertHistoryKeepDays() const { return m_alertHistoryKeepDays; }
    bool alertHistoryAvailable() const;
    static QVariantList unreadReminderChoices();
    static QVariantList alertHistoryKeepChoices();
    static QStringList languageChoices();
    QVariantList configOptions() const;
    int autoDirectIndex() const;
    bool autoDirectSystemRowDimmed() const;
    bool autoDirectSystemRowResponds() const;
    ControlRoomSettingsState *controlRoom() const { return m_controlRoom; }

    // The controls of the rows, in their order. None waits for its work; the returned tasks are for
    // callers that want to (tests).
    Q_INVOKABLE void setLanguage(const QString &languageCode);
    Q_INVOKABLE void setHomeMonitoringEnabled(bool on);
    Q_INVOKABLE void setAutoHideWebControls(bool on);
    Q_INVOKABLE void setAutoDirectAccessEnabled(bool on) { autoDirectAccessSwitched(on); }
    Q_INVOKABLE void setAutoDirectConfigId(const QString &id);
    Q_INVOKABLE void setBiometricLoginEnabled(bool on) { biometricLoginSwitched(on); }
    Q_INVOKABLE void setAccessPinEnabled(bool on) { accessPinSwitched(on); }
    Q_INVOKABLE void setKeepWatching(bool on);
    // The switch shows the entry as it is afterwards; a failure says so in a notice.
    Q_INVOKABLE void setStartAtLogin(bool on);
    Q_INVOKABLE void setUnreadReminderMinutes(int minutes);
    // Applied at once: what the new choice no longer keeps is removed now.
    Q_INVOKABLE void setAlertHistoryKeepDays(int days);
    Q_INVOKABLE void back();

    QCoro::Task<> autoDirectAccessSwitched(bool on);
    QCoro::Task<> applyHistoryKeep(int days);
    QCoro::Task<> biometricLoginSwitched(bool on);
    QCoro::Task<> accessPinSwitched(bool on);
    // Completes once the stored options have been read and shown.
    QCoro::Task<> loaded();

Q_SIGNALS:
    void changed();
    // Only when the list itself changed, so the system drop-down keeps its entries otherwise.
    void configurationsChanged();
    void loadFinished();

private:
    QCoro::Task<> loadPrefsAndCapabilities();
    QCoro::Task<bool> isBiometricAvailable();
    // Shows the current state and checks the auto-direct choice once the view has it.
    void redraw();
    void validateAutoDirectSelection();
    QCoro::Task<> resetAutoDirect();
    QCoro::Task<std::optional<QString>> showPickConfigDialog();
    QCoro::Task<std::optional<QString>> showSetPinDialog();
    bool hasConfiguration(const QString &id) const;
    void writeBool(QString key, bool value);
    void writeText(QString key, QString value);
    void notice(const QString &key);

    ScreenContext &m_ctx;
    BiometricAuthenticator &m_authenticator;
    bool m_autoHideWebControls = false;
    bool m_homeMonitoringEnabled = false;
    bool m_biometricLoginEnabled = false;
    bool m_autoDirectAccessEnabled = false;
    int m_unreadReminderMinutes = 0;
    int m_alertHistoryKeepDays = 90;
    QString m_autoDirectConfigId;
    bool m_biometricAvailable = false;
    bool m_prefsLoaded = false;
    bool m_validationScheduled = false;
    ControlRoomSettingsState *m_controlRoom = nullptr;
};

} // namespace nubrela
