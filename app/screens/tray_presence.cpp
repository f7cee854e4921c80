/*
 * Keeps the tray icon, its tooltip and the login entry in step with the keep-watching option.
 * Changes to the option, the watch counts or the language end in refreshIcon(), which works out
 * the icon's look and texts anew from the members. The tray and the login entry may each be null,
 * so they are tested before use.
 */
#include "app/screens/tray_presence.h"

#include "app/platform/login_startup.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/platform/tray_icon.h"
#include "app/screens/services.h"
#include "app/screens/translations.h"

namespace nubrela {

TrayPresence::TrayPresence(Services &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_tray(services.platform().tray) {
    m_keepWatching = services.preferences().readBool(store_keys::keepWatchingWhenClosed).value_or(false);
    if (m_tray) {
        connect(m_tray, &TrayIcon::openRequested, this, &TrayPresence::openRequested);
        connect(m_tray, &TrayIcon::quitRequested, this, &TrayPresence::quitRequested);
    }
    // The tooltip and menu texts are handed over already translated, so a new language must send
    // them again.
    connect(&services.translations(), &Translations::changed, this, &TrayPresence::refreshIcon);
    refreshIcon();
}

bool TrayPresence::trayAvailable() const {
    return m_tray && m_tray->isAvailable();
}

bool TrayPresence::keepWatching() const {
    return m_keepWatching;
}

void TrayPresence::setKeepWatching(bool on) {
    // Must come first: closeKeepsRunning() below reads it for the login entry and the icon.
    m_keepWatching = on;
    m_services.preferences().writeBool(store_keys::keepWatchingWhenClosed, on);
    // The login entry starts the program in the tray exactly when closing would keep it there.
    if (startAtLogin()) m_services.platform().loginStartup->enable(closeKeepsRunning());
    refreshIcon();
}

bool TrayPresence::startAtLoginAvailable() const {
    return m_services.platform().loginStartup != nullptr;
}

bool TrayPresence::startAtLogin() const {
    // The order matters: loginStartup may be null and is followed only after the test.
    return startAtLoginAvailable() && m_services.platform().loginStartup->isEnabled();
}

bool TrayPresence::setStartAtLogin(bool on) {
    if (!startAtLoginAvailable()) return false;
    LoginStartup &entry = *m_services.platform().loginStartup;
    return on ? entry.enable(closeKeepsRunning()) : entry.disable();
}

void TrayPresence::setWatchState(int unreachableSystems, qint64 unreadAlerts) {
    // Equal counts would give the same icon and tooltip, so they need no refresh.
    if (unreachableSystems == m_unreachable && unreadAlerts == m_unread) return;
    m_unreachable = unreachableSystems;
    m_unread = unreadAlerts;
    refreshIcon();
}

QString TrayPresence::toolTip() const {
    // One unreachable system and no unread alerts take tray_unreachable_one and tray_unread_other,
    // the latter with 0: both counts appear as soon as either is above zero.
    if (!needsAttention()) return m_services.tr("tray_all_fine");
    // Both languages have one form for one and another for every other count.
    const QString unreachable =
        m_services.tr(m_unreachable == 1 ? "tray_unreachable_one" : "tray_unreachable_other")
            .arg(m_unreachable);
    const QString unread =
        m_services.tr(m_unread == 1 ? "tray_unread_one" : "tray_unread_other").arg(m_unread);
    return QStringLiteral("Nubrela: ") + unreachable + QStringLiteral(", ") + unread;
}

void TrayPresence::refreshIcon() {
    if (!m_tray) return;
    // Also true when the tray is not available, whatever the option says.
    if (!closeKeepsRunning()) {
        m_tray->hide();
        return;
    }
    m_tray->show(needsAttention() ? TrayIcon::Look::needsAttention : TrayIcon::Look::allFine, toolTip(),
                 m_services.tr("tray_open"), m_services.tr("tray_quit"));
}

} // namespace nubrela
