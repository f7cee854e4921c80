/*
 * Derives two texts from an alert by walking the raw members of its compact JSON: a signature of
 * chosen members joined by bars, and an unread entry that puts the system's id and name before the
 * alert's other members. Values arrive as JSON text, quotes and escapes included; the entry copies
 * them unchanged, while the signature reduces them to plain text.
 */
#include "app/monitoring/alert_signature.h"

#include "app/models/alert_list_builder.h"
#include "app/models/compact_json_members.h"

#include <array>
#include <string>

namespace nubrela {
namespace {

// The order is part of the signature: changing it or the set of names makes new signatures differ
// from those built before.
constexpr std::array kSignatureMembers{std::string_view("id"),     std::string_view("logType"),
                                       std::string_view("device"), std::string_view("interface"),
                                       std::string_view("state"),  std::string_view("time")};

// A string as it stands, any other value by its compact JSON text; null adds nothing.
void appendTextForm(std::string &out, std::string_view rawValue) {
    // An empty view means the member was absent; a present empty string still has its two quotes
    // here.
    if (rawValue.empty() || rawValue == "null") return;
    if (rawValue.front() != '"') {
        out += rawValue;
        return;
    }
    // Without a backslash, the characters between the quotes are already the value; only escaped
    // strings pay for decoding.
    if (rawValue.find('\\') == std::string_view::npos) {
        out += rawValue.substr(1, rawValue.size() - 2);
        return;
    }
    const std::optional<QString> text = rawValueTextForm(rawValue);
    if (text) out += text->toStdString();
}

std::string quotedJson(const QString &text) {
    return Json(text.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The entry's text spliced from the alert's own: the same as building the object member by member
// and writing it out, without building it.
std::string unreadEntryText(const QString &systemId, const QString &systemName, const AlertObject &alert) {
    std::optional<std::string_view> ownId, ownName;
    forEachRawMember(alert.compactText(), [&](const RawJsonMember &member) {
        if (rawNameIs(member.name, "systemId")) ownId = member.value;
        if (rawNameIs(member.name, "systemName")) ownName = member.value;
        return true;
    });
    // The alert's own systemId and systemName win over the arguments and move to the front; the
    // second walk skips both names so that neither is written twice.
    std::string text = R"({"systemId":)";
    text += ownId ? std::string(*ownId) : quotedJson(systemId);
    text += R"(,"systemName":)";
    text += ownName ? std::string(*ownName) : quotedJson(systemName);
    forEachRawMember(alert.compactText(), [&](const RawJsonMember &member) {
        if (rawNameIs(member.name, "systemId") || rawNameIs(member.name, "systemName")) return true;
        text += ',';
        text += member.name;
        text += ':';
        text += member.value;
        return true;
    });
    text += '}';
    return text;
}

} // namespace

QString alertSignature(const AlertObject &alert) {
    std::array<std::string_view, kSignatureMembers.size()> values{};
    forEachRawMember(alert.compactText(), [&values](const RawJsonMember &member) {
        for (std::size_t i = 0; i < kSignatureMembers.size(); ++i)
            if (rawNameIs(member.name, kSignatureMembers[i])) values[i] = member.value;
        return true;
    });
    std::string signature;
    // An absent member still keeps its bar, so positions stay fixed: an alert with only id 7 and
    // state "on" gives 7||||on|.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) signature += '|';
        appendTextForm(signature, values[i]);
    }
    return QString::fromStdString(signature);
}

AlertObject unreadEntryFor(const QString &systemId, const QString &systemName, const AlertObject &alert) {
    return AlertObject::fromCompactText(unreadEntryText(systemId, systemName, alert));
}

void appendUnreadEntry(AlertListBuilder &entries, const QString &systemId, const QString &systemName,
                       const AlertObject &alert) {
    entries.appendCompactText(unreadEntryText(systemId, systemName, alert));
}

} // namespace nubrela
