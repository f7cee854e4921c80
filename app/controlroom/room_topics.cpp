#include "app/controlroom/room_topics.h"

#include <QStringList>

namespace nubrela::room_topics {
namespace {

QString unitTopic(const QString &room, const QString &unitId, QLatin1String leaf) {
    return root + room + QLatin1String("/units/") + unitId + QLatin1Char('/') + leaf;
}

} // namespace

bool isTopicLevel(const QString &text) {
    // The length is counted in UTF-16 units, not in the UTF-8 bytes that go over the wire.
    if (text.isEmpty() || text.size() > 200) return false;
    for (const QChar c : text) {
        // A '/' would add a level and break the count in parse; '+' and '#' are MQTT wildcards,
        // not allowed in a published topic.
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

QString watcher(const QString &room) {
    return root + room + QLatin1String("/watcher");
}

QString watcherPresence(const QString &room, const QString &watcherId) {
    return root + room + QLatin1String("/watchers/") + watcherId;
}

QString anyWatcherPresence(const QString &room) {
    return root + room + QLatin1String("/watchers/+");
}

QString watcherSync(const QString &room, const QString &watcherId) {
    return watcherPresence(room, watcherId) + QLatin1String("/sync");
}

QString everything(const QString &room) {
    return root + room + QLatin1String("/#");
}

QString unitStatus(const QString &room, const QString &unitId) {
    return unitTopic(room, unitId, QLatin1String("status"));
}

QString unitAlerts(const QString &room, const QString &unitId) {
    return unitTopic(room, unitId, QLatin1String("alerts"));
}

QString unitReadSet(const QString &room, const QString &unitId) {
    return unitTopic(room, unitId, QLatin1String("read"));
}

QString unitMarkRead(const QString &room, const QString &unitId) {
    return unitTopic(room, unitId, QLatin1String("mark-read"));
}

QString unitUnread(const QString &room, const QString &unitId) {
    return unitTopic(room, unitId, QLatin1String("unread"));
}

QString unitSeen(const QString &room, const QString &unitId) {
    return unitTopic(room, unitId, QLatin1String("seen"));
}

QString anyUnitReadSet(const QString &room) {
    return root + room + QLatin1String("/units/+/read");
}

QString anyUnitUnread(const QString &room) {
    return root + room + QLatin1String("/units/+/unread");
}

QString anyUnitAlerts(const QString &room) {
    return root + room + QLatin1String("/units/+/alerts");
}

QString anyUnitSeen(const QString &room) {
    return root + room + QLatin1String("/units/+/seen");
}

QString anyUnitMarkRead(const QString &room) {
    return root + room + QLatin1String("/units/+/mark-read");
}

QString anyUnitStatus(const QString &room) {
    return root + room + QLatin1String("/units/+/status");
}

std::optional<Parsed> parse(const QString &room, const QString &topic) {
    const QString prefix = root + room + QLatin1Char('/');
    if (!topic.startsWith(prefix)) return std::nullopt;
    const QStringList levels = topic.mid(prefix.size()).split(QLatin1Char('/'));
    if (levels.size() == 1 && levels[0] == QLatin1String("watcher"))
        return Parsed{Parsed::Kind::watcher, {}, {}};
    if ((levels.size() == 2 || levels.size() == 3) && levels[0] == QLatin1String("watchers") &&
        isTopicLevel(levels[1])) {
        if (levels.size() == 2) return Parsed{Parsed::Kind::watcherPresence, {}, levels[1]};
        if (levels[2] == QLatin1String("sync")) return Parsed{Parsed::Kind::watcherSync, {}, levels[1]};
        return std::nullopt;
    }
    if (levels.size() != 3 || levels[0] != QLatin1String("units") || !isTopicLevel(levels[1]))
        return std::nullopt;
    const QString &leaf = levels[2];
    Parsed parsed{Parsed::Kind::status, levels[1], {}};
    if (leaf == QLatin1String("status"))
        parsed.kind = Parsed::Kind::status;
    else if (leaf == QLatin1String("alerts"))
        parsed.kind = Parsed::Kind::alert;
    else if (leaf == QLatin1String("read"))
        parsed.kind = Parsed::Kind::readSet;
    else if (leaf == QLatin1String("mark-read"))
        parsed.kind = Parsed::Kind::markRead;
    else if (leaf == QLatin1String("unread"))
        parsed.kind = Parsed::Kind::unread;
    else if (leaf == QLatin1String("seen"))
        parsed.kind = Parsed::Kind::seen;
    else
        return std::nullopt;
    return parsed;
}

} // namespace nubrela::room_topics
