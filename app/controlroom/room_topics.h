#pragma once

#include <QString>

#include <optional>

namespace nubrela::room_topics {

// Every topic of a room starts with this; a change that older desks could not read gets v2.
inline constexpr QLatin1String root{"nubrela/v1/"};

// A room name or a unit id is one topic level: no '/', no wildcard, no NUL, not empty, and short
// enough for the broker. Anything else is refused instead of published somewhere unexpected.
bool isTopicLevel(const QString &text);

QString watcher(const QString &room);
QString everything(const QString &room);
QString unitStatus(const QString &room, const QString &unitId);
QString unitAlerts(const QString &room, const QString &unitId);
QString unitReadSet(const QString &room, const QString &unitId);
QString unitMarkRead(const QString &room, const QString &unitId);
QString anyUnitMarkRead(const QString &room);
QString anyUnitStatus(const QString &room);

// What a received topic of the room is about.
struct Parsed {
    enum class Kind { watcher, status, alert, readSet, markRead };
    Kind kind = Kind::watcher;
    QString unitId; // empty for the watcher
};
std::optional<Parsed> parse(const QString &room, const QString &topic);

} // namespace nubrela::room_topics
