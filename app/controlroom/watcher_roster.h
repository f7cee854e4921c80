#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "app/controlroom/room_messages.h"

#include <optional>

namespace nubrela {

// The watchers of a room as their retained presences tell it: each publishes "online" when it
// connects, and its last will (or its goodbye) says "offline". Every watcher and desk holding the
// same presences holds the same list.
class WatcherRoster {
public:
    // Past this many ids a presence of a new one is not taken: the topic is outside data, and a
    // room runs a handful of watchers.
    static constexpr qsizetype maxWatchers = 256;

    // A message on a watcher's presence topic; an empty one (a cleared presence) forgets the
    // watcher, one that does not read as a presence counts as offline. True when the list of
    // online watchers changed.
    bool take(const QString &watcherId, const QByteArray &payload);
    // The same, from a presence already read off the owner's thread.
    bool take(const QString &watcherId, const std::optional<room_messages::WatcherPresence> &presence,
              bool cleared);

    // The online watchers' ids, sorted.
    QStringList online() const;
    qsizetype onlineCount() const;
    // Every watcher with a presence, online or not.
    qsizetype known() const { return m_online.size(); }

private:
    QHash<QString, bool> m_online;
};

} // namespace nubrela
