#pragma once

#include <QString>

#include <optional>

namespace nubrela::room_topics {

// Every topic of a room starts with this; a change that older desks could not read gets v2.
inline constexpr QLatin1String root{"nubrela/v1/"};

// A room name or a unit id is one topic level: no '/', no wildcard, no NUL, not empty, and short
// enough for the broker. Anything else is refused instead of published somewhere unexpected.
bool isTopicLevel(const QString &text);

// The presence of the single watcher of earlier releases; still read, so that such a room is followed.
QString watcher(const QString &room);
// Each watcher's own presence, with its last will, and the topic it reads its own echo on.
QString watcherPresence(const QString &room, const QString &watcherId);
QString anyWatcherPresence(const QString &room);
QString watcherSync(const QString &room, const QString &watcherId);
QString everything(const QString &room);
QString unitStatus(const QString &room, const QString &unitId);
QString unitAlerts(const QString &room, const QString &unitId);
QString unitReadSet(const QString &room, const QString &unitId);
QString unitMarkRead(const QString &room, const QString &unitId);
// A unit's tracking state, retained, so that any watcher can take the unit over and any desk
// join late: its unread alerts as published, and the signatures of the unit's last fetch.
QString unitUnread(const QString &room, const QString &unitId);
QString unitSeen(const QString &room, const QString &unitId);
QString anyUnitMarkRead(const QString &room);
QString anyUnitStatus(const QString &room);
QString anyUnitReadSet(const QString &room);
QString anyUnitUnread(const QString &room);
QString anyUnitSeen(const QString &room);
QString anyUnitAlerts(const QString &room);

// What a received topic of the room is about.
struct Parsed {
    enum class Kind { watcher, watcherPresence, watcherSync, status, alert, readSet, markRead, unread, seen };
    Kind kind = Kind::watcher;
    QString unitId;    // empty for a watcher's topics
    QString watcherId; // of a watcher's own topics
};
std::optional<Parsed> parse(const QString &room, const QString &topic);

} // namespace nubrela::room_topics
