/*
 * Moves configuration records between memory, JSON objects and text, refusing what does not fit
 * the record's types. On the way in, decodeConfigurations parses the text and hands the array's
 * elements to Configuration::fromJson, where a MemberReader fills a Fields value that the
 * constructor turns into a record. On the way out, encodeConfigurations gathers the toJson of each
 * record and writes the array as text. The member names in fromJson and toJson must stay in step,
 * or a written record would not read back the same.
 */
#include "app/models/configuration.h"

#include "app/models/json_text.h"
#include "app/models/uuid.h"

namespace nubrela {

namespace {

// Reads one member by the record's type rules. Each reader answers false on a type error and
// leaves `out` alone when the member is missing or null, so the caller's default stands.
class MemberReader {
public:
    // Holds the object by reference and the error by pointer, so both must outlive the reader; a
    // null error just drops the reason.
    MemberReader(const Json &object, QString *error)
        : m_object(object)
        , m_error(error) {}

    // Required means present and not null; an empty string still passes. When not required, a
    // missing member counts as success.
    bool text(const char *member, QString &out, bool required) {
        const Json *value = find(member);
        if (!value) return !required || fail(member, "is required");
        if (!value->is_string()) return fail(member, "must be a string");
        out = toQString(value->get_ref<const std::string &>());
        return true;
    }

    bool optionalText(const char *member, std::optional<QString> &out) {
        const Json *value = find(member);
        if (!value) return true;
        if (!value->is_string()) return fail(member, "must be a string");
        out = toQString(value->get_ref<const std::string &>());
        return true;
    }

    bool flag(const char *member, bool &out) {
        const Json *value = find(member);
        if (!value) return true;
        if (!value->is_boolean()) return fail(member, "must be true or false");
        out = value->get<bool>();
        return true;
    }

    // Only a number written as an integer that fits 64 signed bits; a string of digits, a number
    // with a fraction or exponent (the parser makes those floats) is rejected.
    bool integer(const char *member, qint64 &out) {
        const Json *value = find(member);
        if (!value) return fail(member, "is required");
        // nlohmann's is_number_integer is also true for unsigned values, so those are excluded
        // here. Its parser stores non-negative integers as unsigned: -5 takes this branch, 443 the
        // next one.
        if (value->is_number_integer() && !value->is_number_unsigned()) {
            out = value->get<qint64>();
            return true;
        }
        // Compared while still unsigned, before the cast could wrap: 9223372036854775807 is
        // accepted, 9223372036854775808 falls through to the error.
        if (value->is_number_unsigned() && value->get<std::uint64_t>() <= std::uint64_t(INT64_MAX)) {
            out = qint64(value->get<std::uint64_t>());
            return true;
        }
        return fail(member, "must be an integer");
    }

private:
    // Treats an explicit null like a missing member. The pointer leads into m_object and owns
    // nothing.
    const Json *find(const char *member) const {
        const auto it = m_object.find(member);
        if (it == m_object.end() || it->is_null()) return nullptr;
        return &*it;
    }

    // Answers false in every case, so a reader can report and return in one statement. The reason
    // reads like: "port" is required.
    bool fail(const char *member, const char *why) {
        if (m_error) *m_error = QStringLiteral("\"%1\" %2").arg(QLatin1String(member), QLatin1String(why));
        return false;
    }

    const Json &m_object;
    QString *m_error;
};

} // namespace

// An id is generated only when none is given; an empty string counts as given and is kept. The
// values are taken as they are, the port without a range check.
Configuration::Configuration(Fields f)
    : m_id(f.id ? *f.id : generateUuidV4())
    , m_name(std::move(f.name))
    , m_url(std::move(f.url))
    , m_port(f.port)
    , m_username(std::move(f.username))
    , m_password(std::move(f.password))
    , m_useMobileUI(f.useMobileUI)
    , m_enableVisuale(f.enableVisuale)
    , m_visuale(std::move(f.visuale))
    , m_useHttps(f.useHttps)
    , m_enableWebServerAuth(f.enableWebServerAuth)
    , m_webServerUsername(std::move(f.webServerUsername))
    , m_webServerPassword(std::move(f.webServerPassword))
    , m_enableAlertNotifications(f.enableAlertNotifications) {}

std::optional<Configuration> Configuration::fromJson(const Json &json, QString *error) {
    if (!json.is_object()) {
        if (error) *error = QStringLiteral("a configuration must be a JSON object");
        return std::nullopt;
    }
    MemberReader read(json, error);
    Fields f;
    // The chain stops at the first member that fails, so the error names that one: with name
    // missing and port a string, it speaks of name. Fields not present in the JSON keep the
    // defaults of Fields.
    const bool ok = read.optionalText("id", f.id) && read.text("name", f.name, true) &&
                    read.text("url", f.url, true) && read.integer("port", f.port) &&
                    read.text("username", f.username, true) && read.text("password", f.password, true) &&
                    read.flag("useMobileUI", f.useMobileUI) && read.flag("enableVisuale", f.enableVisuale) &&
                    read.optionalText("visuale", f.visuale) && read.flag("useHttps", f.useHttps) &&
                    read.flag("enableWebServerAuth", f.enableWebServerAuth) &&
                    read.text("webServerUsername", f.webServerUsername, false) &&
                    read.text("webServerPassword", f.webServerPassword, false) &&
                    read.flag("enableAlertNotifications", f.enableAlertNotifications);
    if (!ok) return std::nullopt;
    return Configuration(std::move(f));
}

Json Configuration::toJson() const {
    Json json = Json::object();
    json["id"] = toStdString(m_id);
    json["name"] = toStdString(m_name);
    json["url"] = toStdString(m_url);
    json["port"] = m_port;
    json["username"] = toStdString(m_username);
    json["password"] = toStdString(m_password);
    json["useMobileUI"] = m_useMobileUI;
    json["enableVisuale"] = m_enableVisuale;
    // An absent visuale is written as null, which optionalText reads back as absent, while an
    // empty string stays an empty string.
    json["visuale"] = m_visuale ? Json(toStdString(*m_visuale)) : Json(nullptr);
    json["useHttps"] = m_useHttps;
    json["enableWebServerAuth"] = m_enableWebServerAuth;
    json["webServerUsername"] = toStdString(m_webServerUsername);
    json["webServerPassword"] = toStdString(m_webServerPassword);
    json["enableAlertNotifications"] = m_enableAlertNotifications;
    return json;
}

// Starts from a full copy, which is how the id carries over. An absent visuale in the changes
// means "keep", so this call can replace the text but not make it absent again.
Configuration Configuration::copyWith(const Changes &c) const {
    Configuration next = *this;
    if (c.name) next.m_name = *c.name;
    if (c.url) next.m_url = *c.url;
    if (c.port) next.m_port = *c.port;
    if (c.username) next.m_username = *c.username;
    if (c.password) next.m_password = *c.password;
    if (c.useMobileUI) next.m_useMobileUI = *c.useMobileUI;
    if (c.enableVisuale) next.m_enableVisuale = *c.enableVisuale;
    if (c.visuale) next.m_visuale = *c.visuale;
    if (c.useHttps) next.m_useHttps = *c.useHttps;
    if (c.enableWebServerAuth) next.m_enableWebServerAuth = *c.enableWebServerAuth;
    if (c.webServerUsername) next.m_webServerUsername = *c.webServerUsername;
    if (c.webServerPassword) next.m_webServerPassword = *c.webServerPassword;
    if (c.enableAlertNotifications) next.m_enableAlertNotifications = *c.enableAlertNotifications;
    return next;
}

Json configurationsToJson(const ConfigurationList &list) {
    Json array = Json::array();
    for (const Configuration &c : list) array.push_back(c.toJson());
    return array;
}

QString encodeConfigurations(const ConfigurationList &list) {
    return compactJson(configurationsToJson(list));
}

// All or nothing: one rejected element discards the records already read. An element without an id
// gets a new one on every decode, so reading the same text twice gives records that do not match
// by id.
std::optional<ConfigurationList> decodeConfigurations(const QString &text, QString *error) {
    const std::optional<Json> json = parseJson(text);
    if (!json) {
        if (error) *error = QStringLiteral("not JSON text");
        return std::nullopt;
    }
    if (!json->is_array()) {
        if (error) *error = QStringLiteral("not a JSON array");
        return std::nullopt;
    }
    ConfigurationList list;
    list.reserve(qsizetype(json->size()));
    for (const Json &element : *json) {
        std::optional<Configuration> record = Configuration::fromJson(element, error);
        if (!record) return std::nullopt;
        list.append(std::move(*record));
    }
    return list;
}

} // namespace nubrela
