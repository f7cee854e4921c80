#pragma once

#include <QLatin1String>
#include <QString>

// Every key the application keeps in the preferences store and the secure store, defined once.
// A per-system key is a prefix followed by the configuration's id.
namespace nubrela::store_keys {

// Secure store; the preferences store may still hold a copy of the same name from older releases,
// read only while the secure store has none and removed after the next secure write.
inline constexpr QLatin1String configurations{"configurations"};
// Secure store: a stored configuration list that could not be read, kept aside for repair so
// that no later save can destroy it.
inline constexpr QLatin1String configurationsUnreadable{"configurations_unreadable"};
// Secure store, with a legacy preferences copy of the same name (as for configurations).
inline constexpr QLatin1String backgroundAlertConfigs{"nbr_bg_alert_configs"};
// Secure store: the six-digit access PIN.
inline constexpr QLatin1String pin{"nubrela_pin"};
// Secure store, per system: the key its unit's unverified certificate was trusted with, as a JSON
// object (host, port, SHA-256 of the public key and of the certificate, subject). Never exported.
inline constexpr QLatin1String certificatePinPrefix{"nbr_cert_pin_"};

// Preferences store, truth values (false when absent).
inline constexpr QLatin1String homeMonitoringEnabled{"home_monitoring_enabled"};
inline constexpr QLatin1String autoHideWebControlsEnabled{"auto_hide_web_controls_enabled"};
inline constexpr QLatin1String autoDirectAccessEnabled{"auto_direct_access_enabled"};
inline constexpr QLatin1String biometricLoginEnabled{"biometric_login_enabled"};
inline constexpr QLatin1String keepWatchingWhenClosed{"keep_watching_when_closed"};

// Preferences store, texts.
inline constexpr QLatin1String autoDirectAccessConfigId{"auto_direct_access_config_id"}; // "" when absent
inline constexpr QLatin1String languageCode{"language_code"};                            // "it" when absent

// Preferences store, per system: the JSON array of unread alert objects, and the JSON array of
// the signatures seen in the last fetch.
inline constexpr QLatin1String unreadAlertsPrefix{"nbr_unread_alerts_"};
inline constexpr QLatin1String alertStatePrefix{"nbr_alert_state_"};
// Preferences store, kept with the alert data, per system: the JSON array of the signatures a
// control-room desk's operator read that its broker has not acknowledged yet, sent again at the
// next connection, also after the desk started again.
inline constexpr QLatin1String roomUnsentReadsPrefix{"nbr_room_unsent_reads_"};
// Preferences store, per system: until when its notifications and beep are held back, a UTC time
// in ISO 8601 or "until_unmuted"; absent when it is not muted.
inline constexpr QLatin1String alertMutePrefix{"nbr_alert_mute_"};
// Preferences store, text: the minutes between reminders of unread alerts, "5", "15" or "30";
// absent (or anything else) is off.
inline constexpr QLatin1String unreadReminderMinutes{"unread_reminder_minutes"};

// Preferences store, text: how long the alert history keeps an alert, in days ("30", "90",
// "365") or "forever"; absent (or anything else) is 90 days.
inline constexpr QLatin1String alertHistoryKeep{"alert_history_keep"};

inline QString unreadAlertsKey(const QString &configId) {
    return unreadAlertsPrefix + configId;
}
inline QString alertStateKey(const QString &configId) {
    return alertStatePrefix + configId;
}
inline QString roomUnsentReadsKey(const QString &configId) {
    return roomUnsentReadsPrefix + configId;
}
inline QString alertMuteKey(const QString &configId) {
    return alertMutePrefix + configId;
}
inline QString certificatePinKey(const QString &configId) {
    return certificatePinPrefix + configId;
}

} // namespace nubrela::store_keys
