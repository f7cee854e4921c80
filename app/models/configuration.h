#pragma once

#include "app/models/alert.h"

#include <QList>
#include <QString>

#include <optional>

namespace nubrela {

// One monitored system. An immutable value: a change makes a new record through copyWith, with the
// same id. Records stand for the same system exactly when their ids are equal.
class Configuration {
public:
    struct Fields {
        std::optional<QString> id{}; // absent: a new version 4 UUID is generated
        QString name{};
        QString url{};
        qint64 port = 0;
        QString username{};
        QString password{};
        bool useMobileUI = true;
        bool enableVisuale = false;
        std::optional<QString> visuale{};
        bool useHttps = false;
        bool enableWebServerAuth = false;
        QString webServerUsername{};
        QString webServerPassword{};
        bool enableAlertNotifications = false;
    };

    // Every field but id may be replaced; an absent one keeps the current value.
    struct Changes {
        std::optional<QString> name{};
        std::optional<QString> url{};
        std::optional<qint64> port{};
        std::optional<QString> username{};
        std::optional<QString> password{};
        std::optional<bool> useMobileUI{};
        std::optional<bool> enableVisuale{};
        std::optional<QString> visuale{};
        std::optional<bool> useHttps{};
        std::optional<bool> enableWebServerAuth{};
        std::optional<QString> webServerUsername{};
        std::optional<QString> webServerPassword{};
        std::optional<bool> enableAlertNotifications{};
    };

    explicit Configuration(Fields fields);

    // Builds a record from a decoded JSON object by the strict type rules of the stored form; on a
    // missing required member or a member of the wrong JSON type it gives nullopt and, when asked,
    // the reason. Members it does not know are ignored.
    static std::optional<Configuration> fromJson(const Json &json, QString *error = nullptr);

    // The fourteen members, always all present, in their fixed order.
    Json toJson() const;

    Configuration copyWith(const Changes &changes) const;

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &url() const { return m_url; }
    qint64 port() const { return m_port; }
    const QString &username() const { return m_username; }
    const QString &password() const { return m_password; }
    bool useMobileUI() const { return m_useMobileUI; }
    bool enableVisuale() const { return m_enableVisuale; }
    const std::optional<QString> &visuale() const { return m_visuale; }
    bool useHttps() const { return m_useHttps; }
    bool enableWebServerAuth() const { return m_enableWebServerAuth; }
    const QString &webServerUsername() const { return m_webServerUsername; }
    const QString &webServerPassword() const { return m_webServerPassword; }
    bool enableAlertNotifications() const { return m_enableAlertNotifications; }

private:
    QString m_id;
    QString m_name;
    QString m_url;
    qint64 m_port = 0;
    QString m_username;
    QString m_password;
    bool m_useMobileUI = true;
    bool m_enableVisuale = false;
    std::optional<QString> m_visuale;
    bool m_useHttps = false;
    bool m_enableWebServerAuth = false;
    QString m_webServerUsername;
    QString m_webServerPassword;
    bool m_enableAlertNotifications = false;
};

using ConfigurationList = QList<Configuration>;

// The stored and exported list form: a JSON array of every record's toJson, in list order.
Json configurationsToJson(const ConfigurationList &list);
QString encodeConfigurations(const ConfigurationList &list);

// Reads a JSON array of record objects; nullopt (with the reason) when the text is not JSON, not an
// array, or any element is not an object or is rejected by fromJson.
std::optional<ConfigurationList> decodeConfigurations(const QString &text, QString *error = nullptr);

} // namespace nubrela
