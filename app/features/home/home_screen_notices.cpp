// The home screen's lasting notices: alert data that cannot be stored, a followed control room.
#include "app/features/home/home_screen_state.h"

#include "app/monitoring/alert_tracking.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"

namespace nubrela {

// Translates the tracking's failure into the enum that QML knows. A value matched by no case also
// ends as OtherProblem, so an unfamiliar failure still shows a notice.
int HomeScreenState::alertStoreProblem() const {
    switch (m_ctx.services.alertTracking().storeFailure()) {
    case StoreFailure::none: return NoProblem;
    case StoreFailure::diskFull: return DiskFull;
    case StoreFailure::noPermission: return NoPermission;
    case StoreFailure::lockedByAnotherProgram: return LockedByAnotherProgram;
    case StoreFailure::unreadable: return Unreadable;
    case StoreFailure::other: break;
    }
    return OtherProblem;
}

QString HomeScreenState::roomNotice() const {
    Services &services = m_ctx.services;
    QString text;
    switch (m_room.shown()) {
    case DeskRoomLink::Shown::off: return {};
    // With 2 of 3 known watchers online the notice gives both numbers; with 3 of 3 it is empty.
    case DeskRoomLink::Shown::following:
        // Polled still, by fewer watchers: worth knowing before the next one goes.
        if (m_room.watchersOnline() >= m_room.watchersKnown()) return {};
        return services.tr(QStringLiteral("room_watchers_online"))
            .arg(m_room.watchersOnline())
            .arg(m_room.watchersKnown());
    case DeskRoomLink::Shown::connecting: return services.tr(QStringLiteral("room_connecting"));
    case DeskRoomLink::Shown::brokerGone: text = services.tr(QStringLiteral("room_broker_gone")); break;
    case DeskRoomLink::Shown::watcherOffline:
        text = services.tr(QStringLiteral("room_watcher_offline"));
        break;
    }
    // Only the broker and watcher troubles get this far, since the other states have returned.
    // Their text is already set, so the sentence about this desk's own polling follows after a
    // space.
    if (m_room.ownPolling()) text += QLatin1Char(' ') + services.tr(QStringLiteral("room_own_polling"));
    return text;
}

} // namespace nubrela
