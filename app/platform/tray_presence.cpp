#include "app/platform/tray_presence.h"

#include "app/platform/login_startup.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/platform/tray_icon.h"

#include <utility>

namespace nubrela {

TrayPresence::TrayPresence(PreferencesStore &preferences, TrayIcon *tray, LoginStartup *loginStartup,
                           Translate translate, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_tray(tray)
    , m_loginStartup(loginStartup)
    , m_translate(std::move(translate)) {
    m_keepWatching = m_preferences.readBool(store_keys::keepWatchingWhenClosed).value_or(false);
    if (m_tray) {
        connect(m_tray, &TrayIcon::openRequested, this, &TrayPresence::openRequested);
        connect(m_tray, &TrayIcon::quitRequested, this, &TrayPresence::quitRequested);
    }
    refreshIcon();
}

bool TrayPresence::trayAvailable() const {
    return m_tray && m_tray->isAvailable();
}

bool TrayPresence::keepWatching() const {
    return m_keepWatching;
}

void TrayPresence::setKeepWatching(bool on) {
    m_keepWatching = on;
    m_preferences.writeBool(store_keys::keepWatchingWhenClosed, on);
    // The login entry starts the program in the tray exactly when closing would keep it there.
    if (startAtLogin()) m_loginStartup->enable(closeKeepsRunning());
    refreshIcon();
}

bool TrayPresence::startAtLoginAvailable() const {
    return m_loginStartup != nullptr;
}

bool TrayPresence::startAtLogin() const {
    return startAtLoginAvailable() && m_loginStartup->isEnabled();
}

bool TrayPresence::setStartAtLogin(bool on) {
    if (!startAtLoginAvailable()) return false;
    LoginStartup &entry = *m_loginStartup;
    return on ? entry.enable(closeKeepsRunning()) : entry.disable();
}

void TrayPresence::setWatchState(int unreachableSystems, qint64 unreadAlerts) {
    if (unreachableSystems == m_unreachable && unreadAlerts == m_unread) return;
    m_unreachable = unreachableSystems;
    m_unread = unreadAlerts;
    refreshIcon();
}

QString TrayPresence::toolTip() const {
    if (!needsAttention()) return m_translate(QStringLiteral("tray_all_fine"));
    return m_translate(QStringLiteral("tray_needs_attention")).arg(m_unreachable).arg(m_unread);
}

void TrayPresence::refreshIcon() {
    if (!m_tray) return;
    if (!closeKeepsRunning()) {
        m_tray->hide();
        return;
    }
    m_tray->show(needsAttention() ? TrayIcon::Look::needsAttention : TrayIcon::Look::allFine, toolTip(),
                 m_translate(QStringLiteral("tray_open")), m_translate(QStringLiteral("tray_quit")));
}

} // namespace nubrela
