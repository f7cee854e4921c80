/*
 * Feeds the status monitor from a control room, or hands polling back to it. reload() reads the
 * settings and builds a connection with a follower on it; a change signalled by the follower runs
 * commitToMonitor(), which passes statuses, reasons and unread alerts on in one commit. Both are
 * coroutines, so they check after a wait that the link still exists, and overlapping commits are
 * folded into one loop.
 */
#include "app/controlroom/desk_room_link.h"

#include "app/controlroom/mqtt_connection.h"
#include "app/models/log_categories.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/providers/configuration_provider.h"

#include <QPointer>

namespace nubrela {
namespace {

// Addresses compare in order, so swapping two brokers counts as a change. Keep-alive and reconnect
// waits are left out: a difference in these alone does not rebuild the connection.
bool sameSettings(const std::optional<DeskRoomSettings> &a, const std::optional<DeskRoomSettings> &b) {
    if (!a || !b) return !a && !b;
    const BrokerSettings &x = a->broker;
    const BrokerSettings &y = b->broker;
    return a->fallbackToOwnPolling == b->fallbackToOwnPolling && x.addresses() == y.addresses() &&
           x.tls == y.tls && x.caFile == y.caFile && x.user == y.user && x.password == y.password &&
           x.room == y.room && x.clientId == y.clientId;
}

} // namespace

DeskRoomLink::DeskRoomLink(StatusMonitor &monitor, ConfigurationProvider &configurations,
                           AlertTracking &tracking, AlertNotifications &notifications,
                           PreferencesStore &preferences, SecureStore &secureStore, AlertBeep &beep,
                           QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_configurations(configurations)
    , m_tracking(tracking)
    , m_notifications(notifications)
    , m_preferences(preferences)
    , m_secureStore(secureStore)
    , m_beep(beep) {}

DeskRoomLink::~DeskRoomLink() {
    // The follower goes before the connection it listens to.
    m_follower.reset();
    m_connection.reset();
}

DeskRoomLink::Shown DeskRoomLink::shown() const {
    if (!m_follower) return Shown::off;
    switch (m_follower->state()) {
    case RoomFollower::RoomState::connecting: return Shown::connecting;
    case RoomFollower::RoomState::brokerGone: return Shown::brokerGone;
    case RoomFollower::RoomState::watcherOffline: return Shown::watcherOffline;
    case RoomFollower::RoomState::following: return Shown::following;
    }
    return Shown::off;
}

bool DeskRoomLink::ownPolling() const {
    return m_follower && !m_monitor.followingRoom();
}

// Destroying the connection joins its network thread, so this may block while the goodbye goes
// out. The monitor's mode is left to the caller.
void DeskRoomLink::stopFollowing() {
    m_follower.reset();
    m_connection.reset();
}

QCoro::Task<> DeskRoomLink::reload() {
    QPointer self = this;
    if (storedRoomSettings(m_preferences).enabled) m_monitor.setFollowingRoom(true);
    std::optional<DeskRoomSettings> settings = co_await roomToFollow(m_preferences, m_secureStore);
    if (!self) co_return;
    if (m_follower && sameSettings(settings, m_settings)) co_return;
    stopFollowing();
    m_settings = settings;
    if (!settings) {
        // Undoes the switch made before the wait, which would otherwise stay on when an enabled
        // room yields no settings.
        m_monitor.setFollowingRoom(false);
        Q_EMIT changed();
        co_return;
    }
    m_connection = std::make_unique<MqttConnection>(settings->broker);
    AlertBeep &beep = m_beep;
    m_follower = std::make_unique<RoomFollower>(m_configurations, m_tracking, m_notifications, m_preferences,
                                                *m_connection, [&beep] { beep.playAlertBeep(); });
    connect(m_follower.get(), &RoomFollower::changed, this, [this] { commitToMonitor(); });
    QString error;
    // A failed start is only logged: the follower stays and active() remains true.
    if (!m_connection->start(&error))
        qCWarning(lcMonitoring).noquote() << "control room not followed:" << error;
    m_monitor.setFollowingRoom(true);
    // The first commit waits for no signal from the follower. A QCoro task starts when called, so
    // it need not be awaited.
    commitToMonitor();
}

QCoro::Task<> DeskRoomLink::commitToMonitor() {
    // One commit at a time; changes that come meanwhile are taken by one more round.
    if (m_committing) {
        // Three changes during one wait set the same flag and cost one extra round, not three,
        // since each round reads the follower afresh.
        m_commitAgain = true;
        co_return;
    }
    m_committing = true;
    QPointer self = this;
    do {
        m_commitAgain = false;
        // A reload may have dropped the follower during the last wait; the break still reaches the
        // reset of m_committing below.
        if (!m_follower) break;
        const Shown state = shown();
        // Connecting does not count as gone: the desk then neither polls nor shows statuses.
        const bool roomGone = state == Shown::brokerGone || state == Shown::watcherOffline;
        // The fallback: the desk polls on its own while the room cannot tell it anything.
        const bool fallback = roomGone && m_settings && m_settings->fallbackToOwnPolling;
        m_monitor.setFollowingRoom(!fallback);
        if (!fallback) {
            StatusMonitor::StatusMap statuses;
            QHash<QString, ProbeReason> reasons;
            // A room that cannot be heard shows no status: stale greens would be worse than none.
            if (state == Shown::following) {
                for (auto it = m_follower->statuses().cbegin(); it != m_follower->statuses().cend(); ++it) {
                    statuses.insert(it.key(), it->status);
                    reasons.insert(it.key(), ProbeReason{it->status, it->failure, it->lastGoodAt});
                }
            }
            StatusMonitor::UnreadMap unread;
            // A local list, so the loop stays valid if configurations change while it waits.
            const ConfigurationList configs = m_configurations.configurations();
            for (const Configuration &config : configs) {
                UnreadAlertList entries = co_await m_tracking.loadUnreadAlerts(config.id());
                if (!self) co_return;
                if (!entries.isEmpty()) unread.insert(config.id(), entries);
            }
            m_monitor.commitFromRoom(std::move(statuses), reasons, std::move(unread));
        }
        Q_EMIT changed();
    } while (m_commitAgain);
    m_committing = false;
}

// Arguments come by value because a coroutine may outlast the caller's own copies.
QCoro::Task<> DeskRoomLink::alertsRead(QString configId, AlertSignatureSet signatures) {
    if (!m_follower) co_return;
    co_await m_follower->markRead(std::move(configId), std::move(signatures));
}

} // namespace nubrela
