/*
 * Decides whether closing the window leaves the program running, and keeps the tray icon and the
 * login entry in step with that. The option is read from the store once, at construction, and then
 * lives in memory; the watch counts arrive through setWatchState(). A change to either ends in
 * refreshIcon(), which works out the icon afresh from the current state.
 */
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
        // Passed on signal to signal, so listeners connect to this object whether or not there is
        // a tray.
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
    // The entry keeps the hidden start as it stands at this moment; setKeepWatching() writes it
    // again when the option changes.
    return on ? entry.enable(closeKeepsRunning()) : entry.disable();
}

void TrayPresence::setWatchState(int unreachableSystems, qint64 unreadAlerts) {
    // Redraws often bring the same counts, and those need not reach the tray again.
    if (unreachableSystems == m_unreachable && unreadAlerts == m_unread) return;
    m_unreachable = unreachableSystems;
    m_unread = unreadAlerts;
    refreshIcon();
}

QString TrayPresence::toolTip() const {
    if (!needsAttention()) return m_translate(QStringLiteral("tray_all_fine"));
    // Both languages have one form for one and another for every other count.
    const QString unreachable = m_translate(m_unreachable == 1 ? QStringLiteral("tray_unreachable_one")
                                                               : QStringLiteral("tray_unreachable_other"))
                                    .arg(m_unreachable);
    const QString unread =
        m_translate(m_unread == 1 ? QStringLiteral("tray_unread_one") : QStringLiteral("tray_unread_other"))
            .arg(m_unread);
    // Both counts appear as soon as one is above zero: 0 unreachable and 3 unread use
    // tray_unreachable_other with 0 and tray_unread_other with 3.
    return QStringLiteral("Nubrela: ") + unreachable + QStringLiteral(", ") + unread;
}

void TrayPresence::refreshIcon() {
    if (!m_tray) return;
    if (!closeKeepsRunning()) {
        m_tray->hide();
        return;
    }
    // Texts are translated anew on each call, which is why retranslate() needs nothing more than
    // this function.
    m_tray->show(needsAttention() ? TrayIcon::Look::needsAttention : TrayIcon::Look::allFine, toolTip(),
                 m_translate(QStringLiteral("tray_open")), m_translate(QStringLiteral("tray_quit")));
}

} // namespace nubrela
