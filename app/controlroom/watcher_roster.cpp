#include "app/controlroom/watcher_roster.h"

#include "app/controlroom/room_messages.h"

#include <algorithm>

namespace nubrela {

bool WatcherRoster::take(const QString &watcherId, const QByteArray &payload) {
    if (payload.isEmpty()) return take(watcherId, std::nullopt, true);
    return take(watcherId, room_messages::decodePresence(payload), false);
}

bool WatcherRoster::take(const QString &watcherId,
                         const std::optional<room_messages::WatcherPresence> &presence, bool cleared) {
    const auto found = m_online.find(watcherId);
    const bool wasOnline = found != m_online.end() && *found;
    if (cleared) {
        if (found != m_online.end()) m_online.erase(found);
        return wasOnline;
    }
    if (found == m_online.end() && m_online.size() >= maxWatchers) return false;
    const bool online = presence && presence->online;
    m_online.insert(watcherId, online);
    return online != wasOnline;
}

QStringList WatcherRoster::online() const {
    QStringList ids;
    for (auto it = m_online.cbegin(); it != m_online.cend(); ++it)
        if (*it) ids.append(it.key());
    std::sort(ids.begin(), ids.end());
    return ids;
}

qsizetype WatcherRoster::onlineCount() const {
    return std::count(m_online.cbegin(), m_online.cend(), true);
}

} // namespace nubrela
