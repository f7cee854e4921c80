/*
 * Keeps signature lists in order of arrival, bounded in size, and converts them to and from JSON
 * array text for storage.
 */
#include "app/controlroom/room_sets.h"

#include "app/models/json_text.h"

namespace nubrela::room_sets {

// New signatures go to the end, so the oldest are at the front: 1999 kept plus 3 new make 2002,
// and the first 2 are dropped.
bool merge(AlertSignatureSet &set, const AlertSignatureSet &added) {
    bool changed = false;
    for (const QString &signature : added) {
        if (set.contains(signature)) continue;
        set.append(signature);
        changed = true;
    }
    if (set.size() > kept) set.erase(set.begin(), set.begin() + (set.size() - kept));
    return changed;
}

QString text(const AlertSignatureSet &set) {
    Json array = Json::array();
    for (const QString &signature : set) array.push_back(signature.toStdString());
    return compactJson(array);
}

AlertSignatureSet fromText(const QString &stored) {
    const std::optional<Json> json = parseJson(stored);
    AlertSignatureSet set;
    if (!json || !json->is_array()) return set;
    for (const Json &element : *json)
        if (element.is_string()) set.append(toQString(element.get<std::string>()));
    return set;
}

} // namespace nubrela::room_sets
