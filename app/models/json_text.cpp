#include "app/models/json_text.h"

#include "app/models/bounded_json_reader.h"

namespace nubrela {

std::optional<Json> parseJson(const QByteArray &utf8, const JsonLimits &limits) {
    return readBoundedJson(utf8, limits);
}

std::optional<Json> parseJson(const QString &text, const JsonLimits &limits) {
    // A text longer than the limit allows cannot fit once encoded either: UTF-8 is never shorter.
    if (text.size() > limits.maxBytes) return std::nullopt;
    return readBoundedJson(text.toUtf8(), limits);
}

QString compactJson(const Json &value) {
    return QString::fromUtf8(compactJsonUtf8(value));
}

QByteArray compactJsonUtf8(const Json &value) {
    // Strings reaching here came through the parser or from QString, so they are valid UTF-8;
    // replacing rather than throwing keeps a writer from failing on a lone surrogate all the same.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<QString> jsonTextForm(const Json &value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return toQString(value.get_ref<const std::string &>());
    return compactJson(value);
}

std::optional<QString> memberTextForm(const Json &object, const char *member) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(member);
    if (it == object.end()) return std::nullopt;
    return jsonTextForm(*it);
}

} // namespace nubrela
