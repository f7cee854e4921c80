/*
 * Keeps ordered lists of alert signatures free of duplicates and converts them to and from JSON
 * text. distinct and merge both build a hash index and leave the work to appendDistinct, without a
 * cap.
 */
#include "app/controlroom/room_sets.h"

#include "app/models/json_text.h"

#include <limits>

namespace nubrela::room_sets {
namespace {

constexpr auto anySignature = [](const QString &) { return true; };

} // namespace

AlertSignatureSet distinct(const AlertSignatureSet &signatures) {
    AlertSignatureSet result;
    QSet<QString> index;
    index.reserve(signatures.size());
    appendDistinct(result, index, signatures, std::numeric_limits<qsizetype>::max(), anySignature);
    return result;
}

QList<AlertSignatureSet> reportParts(const AlertSignatureSet &signatures) {
    QList<AlertSignatureSet> parts;
    // 4500 signatures give parts of 2000, 2000 and 500; an empty list gives no parts.
    for (qsizetype from = 0; from < signatures.size(); from += kept) parts.append(signatures.mid(from, kept));
    return parts;
}

bool merge(AlertSignatureSet &set, const AlertSignatureSet &added) {
    QSet<QString> index(set.cbegin(), set.cend());
    const qsizetype appended =
        appendDistinct(set, index, added, std::numeric_limits<qsizetype>::max(), anySignature);
    // The oldest stand at the front: 1999 signatures and 3 new ones make 2002, so the first 2 go.
    // Trimming alone does not count as a change in the result.
    if (set.size() > kept) set.erase(set.begin(), set.begin() + (set.size() - kept));
    return appended > 0;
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
    return distinct(set);
}

} // namespace nubrela::room_sets
