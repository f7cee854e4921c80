/*
 * Builds the text that identifies an alert and the entry under which an unread alert is stored.
 * Both accept an alert that is not a JSON object: its signature is then just the separators, and
 * its entry holds only the system's two members.
 */
#include "app/monitoring/alert_signature.h"

#include <array>
#include <string>

namespace nubrela {
namespace {

void appendTextForm(std::string &out, const AlertObject &alert, const char *member) {
    if (!alert.is_object()) return;
    const auto it = alert.find(member);
    // An absent member and a null one both add nothing, so they give the same signature.
    if (it == alert.end() || it->is_null()) return;
    if (it->is_string()) {
        out += it->get_ref<const std::string &>();
        return;
    }
    // Numbers, booleans, arrays and objects: their compact JSON text, the same for the same value.
    out += it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

QString alertSignature(const AlertObject &alert) {
    static constexpr std::array members{"id", "logType", "device", "interface", "state", "time"};
    std::string signature;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Separators are written for empty members too, which keeps each value in its place: id 5
        // and state "down" alone give "5||||down|".
        if (i > 0) signature += '|';
        appendTextForm(signature, alert, members[i]);
    }
    return QString::fromStdString(signature);
}

AlertObject unreadEntryFor(const QString &systemId, const QString &systemName, const AlertObject &alert) {
    AlertObject entry = AlertObject::object();
    entry["systemId"] = systemId.toStdString();
    entry["systemName"] = systemName.toStdString();
    if (alert.is_object()) {
        for (const auto &[member, value] : alert.items()) entry[member] = value;
    }
    return entry;
}

} // namespace nubrela
