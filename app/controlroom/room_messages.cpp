/*
 * Turns the messages of a room into compact JSON and back. Every encode writes the version, and
 * every decoder starts at versionedObject, then reads members through small helpers for texts,
 * times and signature lists. A required member that is missing or of the wrong type gives up the
 * whole body, while an optional one falls back to a default. The unread set is bounded both when
 * it is written and when it is read.
 */
#include "app/controlroom/room_messages.h"

#include "app/controlroom/room_sets.h"
#include "app/models/json_text.h"

#include <QSet>

namespace nubrela::room_messages {
namespace {

// decodeStatus finds a kind by comparing its text with toString of each entry here. A new kind
// must be added to this table too: encode would write it, but reading would not recognise it and
// would leave the default kind.
constexpr UnitFailureKind allFailureKinds[] = {
    UnitFailureKind::none,
    UnitFailureKind::refused,
    UnitFailureKind::hostNotFound,
    UnitFailureKind::connectionFailed,
    UnitFailureKind::timedOut,
    UnitFailureKind::tls,
    UnitFailureKind::httpStatus,
    UnitFailureKind::webServerLogin,
    UnitFailureKind::wrongLogin,
    UnitFailureKind::notEnabled,
    UnitFailureKind::unexpectedAnswer,
    UnitFailureKind::badAddress,
};

std::string timeText(const QDateTime &time) {
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs).toStdString() : std::string();
}

// An invalid time has to be written as null and not as the empty text of timeText: time() reads
// null back as an invalid time, but refuses a text it cannot parse, and the whole body with it.
Json timeOrNull(const QDateTime &time) {
    return time.isValid() ? Json(timeText(time)) : Json(nullptr);
}

// The body as an object of this version; anything else is not a body of ours.
std::optional<Json> versionedObject(const QByteArray &body,
                                    const JsonLimits &limits = JsonLimits::received()) {
    std::optional<Json> json = parseJson(body, limits);
    if (!json || !json->is_object()) return std::nullopt;
    const auto v = json->find("v");
    // The type is checked before the value is read, so a "v" given as the text "1" or as 1.0 is
    // refused, just like a missing one.
    if (v == json->end() || !v->is_number_integer() || v->get<int>() != version) return std::nullopt;
    return json;
}

// Absent and not a text give the same nullopt. The caller decides what that means: for an id the
// body is refused, for a name value_or puts an empty text in its place.
std::optional<QString> text(const Json &object, const char *member) {
    const auto found = object.find(member);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return toQString(found->get<std::string>());
}

// Absent or null is an invalid time; a text that is not a time makes the whole body unreadable.
std::optional<QDateTime> time(const Json &object, const char *member) {
    const auto found = object.find(member);
    if (found == object.end() || found->is_null()) return QDateTime();
    if (!found->is_string()) return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(toQString(found->get<std::string>()), Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    return parsed;
}

std::optional<AlertSignatureSet> signatureList(const Json &object) {
    const auto found = object.find("signatures");
    if (found == object.end() || !found->is_array()) return std::nullopt;
    AlertSignatureSet signatures;
    signatures.reserve(qsizetype(found->size()));
    for (const Json &element : *found) {
        // One element that is not a text refuses the whole list, so a report is never applied in
        // part.
        if (!element.is_string()) return std::nullopt;
        signatures.append(toQString(element.get<std::string>()));
    }
    return room_sets::distinct(signatures);
}

} // namespace

QByteArray encode(const WatcherPresence &presence) {
    Json json = Json::object();
    json["v"] = version;
    json["state"] = presence.online ? "online" : "offline";
    json["since"] = timeOrNull(presence.since);
    json["pollIntervalMs"] = presence.pollIntervalMs;
    return compactJsonUtf8(json);
}

QByteArray encode(const UnitStatus &status) {
    Json json = Json::object();
    json["v"] = version;
    json["id"] = status.unitId.toStdString();
    json["name"] = status.name.toStdString();
    json["status"] = toString(status.status).toStdString();
    Json reason = Json::object();
    reason["kind"] = toString(status.failure.kind).toStdString();
    // Zero stands for no HTTP status and is left out; decodeStatus then leaves the member at its
    // default.
    if (status.failure.httpStatus != 0) reason["httpStatus"] = status.failure.httpStatus;
    json["reason"] = std::move(reason);
    json["since"] = timeOrNull(status.since);
    json["lastGoodAt"] = timeOrNull(status.lastGoodAt);
    return compactJsonUtf8(json);
}

QByteArray encode(const NewAlert &alert) {
    Json json = Json::object();
    json["v"] = version;
    json["id"] = alert.unitId.toStdString();
    json["name"] = alert.name.toStdString();
    json["receivedAt"] = timeOrNull(alert.receivedAt);
    json["signature"] = alert.signature.toStdString();
    json["alert"] = alert.alert.toJson();
    return compactJsonUtf8(json);
}

QByteArray encode(const ReadSignatures &read) {
    Json json = Json::object();
    json["v"] = version;
    json["id"] = read.unitId.toStdString();
    Json signatures = Json::array();
    for (const QString &signature : read.signatures) signatures.push_back(signature.toStdString());
    json["signatures"] = std::move(signatures);
    if (!read.desk.isEmpty()) json["desk"] = read.desk.toStdString();
    return compactJsonUtf8(json);
}

QByteArray encode(const UnitUnread &unread) {
    // Newest first while the bounds allow, then back in their order.
    std::vector<Json> kept;
    qsizetype bytes = 0;
    for (auto it = unread.alerts.crbegin(); it != unread.alerts.crend(); ++it) {
        if (qsizetype(kept.size()) >= unreadKept) break;
        // An entry carries no id or name: they are the same for the whole set, stand once in the
        // outer object, and are copied into each alert by decodeUnread.
        Json entry = Json::object();
        entry["receivedAt"] = timeOrNull(it->receivedAt);
        entry["signature"] = it->signature.toStdString();
        entry["alert"] = it->alert.toJson();
        const qsizetype size = qsizetype(entry.dump().size()) + 1;
        // The extra byte above is for the comma between entries. Two entries of 600,000 bytes come
        // to 600,001 after the newest and would reach 1,200,002 with the next, over the 1,048,576
        // allowed, so only the newest stays. Stopping here, rather than trying smaller older ones,
        // keeps the newest alerts without a gap.
        if (bytes + size > unreadMaxBytes) break;
        bytes += size;
        kept.push_back(std::move(entry));
    }
    Json alerts = Json::array();
    // The entries were gathered newest first, so walking them backwards restores the oldest-first
    // order that UnitUnread promises.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) alerts.push_back(std::move(*it));
    Json json = Json::object();
    json["v"] = version;
    json["id"] = unread.unitId.toStdString();
    json["name"] = unread.name.toStdString();
    json["alerts"] = std::move(alerts);
    return compactJsonUtf8(json);
}

std::optional<WatcherPresence> decodePresence(const QByteArray &body) {
    const std::optional<Json> json = versionedObject(body);
    if (!json) return std::nullopt;
    const std::optional<QString> state = text(*json, "state");
    const std::optional<QDateTime> since = time(*json, "since");
    if (!state || !since) return std::nullopt;
    if (*state != QLatin1String("online") && *state != QLatin1String("offline")) return std::nullopt;
    WatcherPresence presence{*state == QLatin1String("online"), *since, 0};
    const auto interval = json->find("pollIntervalMs");
    // The interval is optional: when it is absent or not an integer it stays 0, and the presence
    // still counts.
    if (interval != json->end() && interval->is_number_integer())
        presence.pollIntervalMs = interval->get<qint64>();
    return presence;
}

std::optional<UnitStatus> decodeStatus(const QByteArray &body) {
    const std::optional<Json> json = versionedObject(body);
    if (!json) return std::nullopt;
    const std::optional<QString> id = text(*json, "id");
    const std::optional<QString> statusName = text(*json, "status");
    const std::optional<QDateTime> since = time(*json, "since");
    const std::optional<QDateTime> lastGoodAt = time(*json, "lastGoodAt");
    // The id and the status text must be there. The two times may be absent or null, which gives
    // an invalid time, so they fail here only when their value is not a readable time.
    if (!id || !statusName || !since || !lastGoodAt) return std::nullopt;
    const std::optional<ConfigMonitorStatus> status = configMonitorStatusFromString(*statusName);
    if (!status) return std::nullopt;
    UnitStatus decoded{*id, text(*json, "name").value_or(QString()), *status, {}, *since, *lastGoodAt};
    const auto reason = json->find("reason");
    // The reason is read leniently, unlike the status: without it, or with a kind that is not in
    // the table, the status is still taken and the failure keeps its default kind.
    if (reason != json->end() && reason->is_object()) {
        const QString kind = text(*reason, "kind").value_or(QString());
        for (const UnitFailureKind candidate : allFailureKinds)
            if (toString(candidate) == kind) decoded.failure.kind = candidate;
        const auto code = reason->find("httpStatus");
        if (code != reason->end() && code->is_number_integer()) decoded.failure.httpStatus = code->get<int>();
    }
    return decoded;
}

std::optional<NewAlert> decodeAlert(const QByteArray &body) {
    const std::optional<Json> json = versionedObject(body);
    if (!json) return std::nullopt;
    const std::optional<QString> id = text(*json, "id");
    const std::optional<QDateTime> receivedAt = time(*json, "receivedAt");
    const auto alert = json->find("alert");
    if (!id || !receivedAt || alert == json->end() || !alert->is_object()) return std::nullopt;
    // The signature is worked out here from the alert itself: a desk never trusts a sender's.
    return NewAlert{*id, text(*json, "name").value_or(QString()), *receivedAt, alertSignature(*alert),
                    *alert};
}

std::optional<ReadSignatures> decodeRead(const QByteArray &body, const JsonLimits &limits) {
    const std::optional<Json> json = versionedObject(body, limits);
    if (!json) return std::nullopt;
    const std::optional<QString> id = text(*json, "id");
    std::optional<AlertSignatureSet> signatures = signatureList(*json);
    if (!id || !signatures) return std::nullopt;
    return ReadSignatures{*id, std::move(*signatures), text(*json, "desk").value_or(QString())};
}

JsonLimits readReportLimits() {
    JsonLimits limits = JsonLimits::received();
    limits.maxElements = std::size_t(room_sets::kept);
    return limits;
}

std::optional<UnitUnread> decodeUnread(const QByteArray &body) {
    const std::optional<Json> json = versionedObject(body);
    if (!json) return std::nullopt;
    const std::optional<QString> id = text(*json, "id");
    const auto alerts = json->find("alerts");
    if (!id || alerts == json->end() || !alerts->is_array()) return std::nullopt;
    UnitUnread unread{*id, text(*json, "name").value_or(QString()), {}};
    QSet<QString> signatures;
    for (const Json &entry : *alerts) {
        // A single malformed entry refuses the whole set. The bound is tested only after these
        // checks, so entries beyond it must be well formed as well.
        if (!entry.is_object()) return std::nullopt;
        const auto alert = entry.find("alert");
        const std::optional<QDateTime> receivedAt = time(entry, "receivedAt");
        if (alert == entry.end() || !alert->is_object() || !receivedAt) return std::nullopt;
        // Only alerts actually kept count towards the bound: 201 entries with one duplicate among
        // them still give 200 alerts.
        if (qsizetype(unread.alerts.size()) >= unreadKept) continue;
        QString signature = alertSignature(*alert);
        if (signatures.contains(signature)) continue;
        // The signature goes into the set before the next statement moves it away.
        signatures.insert(signature);
        unread.alerts.push_back(
            NewAlert{unread.unitId, unread.name, *receivedAt, std::move(signature), *alert});
    }
    return unread;
}

AlertObject alertOfUnreadEntry(const AlertObject &entry, const QString &unitId, const QString &unitName) {
    // True when the member differs from the unit's value, so it came with the alert and must stay.
    // For unit u7, a systemId of u7 is taken as put in front by this program and erased, while x1
    // is kept.
    const bool ownId = entry.memberText("systemId") != unitId;
    const bool ownName = entry.memberText("systemName") != unitName;
    // With nothing to erase the entry is returned as it is, without the way through JSON.
    if (ownId && ownName) return entry;
    Json alert = entry.toJson();
    if (!ownId) alert.erase("systemId");
    if (!ownName) alert.erase("systemName");
    return alert;
}

} // namespace nubrela::room_messages
