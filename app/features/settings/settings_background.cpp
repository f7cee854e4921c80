// The rows that keep the program running: keep watching in the tray and start at login.
#include "app/features/settings/settings_screen_state.h"
#include "app/platform/tray_presence.h"
#include "app/screens/services.h"

namespace nubrela {

bool SettingsScreenState::keepWatchingEnabled() const {
    return m_ctx.services.trayPresence().keepWatching();
}

bool SettingsScreenState::keepWatchingAvailable() const {
    return m_ctx.services.trayPresence().trayAvailable();
}

bool SettingsScreenState::startAtLoginEnabled() const {
    return m_ctx.services.trayPresence().startAtLogin();
}

bool SettingsScreenState::startAtLoginAvailable() const {
    return m_ctx.services.trayPresence().startAtLoginAvailable();
}

// Without a tray the request is dropped before it reaches the presence and nothing is redrawn, so
// the stored choice stays as it was.
void SettingsScreenState::setKeepWatching(bool on) {
    if (!keepWatchingAvailable()) return;
    m_ctx.services.trayPresence().setKeepWatching(on);
    redraw();
}

// A false result raises the notice. The redraw follows on success and failure alike, because
// startAtLoginEnabled() asks the tray presence again and the switch must fall back when the change
// did not take.
void SettingsScreenState::setStartAtLogin(bool on) {
    if (!m_ctx.services.trayPresence().setStartAtLogin(on)) notice(QStringLiteral("start_at_login_failed"));
    redraw();
}

} // namespace nubrela
