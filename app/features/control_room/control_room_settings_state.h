#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace nubrela {

class PreferencesStore;
class SecureStore;

// The settings screen's "Control room" section: the brokers (one address per line, tried in
// order), TLS (on unless switched off), the
// login, with its password in the secure store only, the room's name and the fallback to polling
// on one's own. Each change is shown at once and written in the background; the home screen takes
// the new settings when the settings screen closes.
class ControlRoomSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the settings screen")
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString host READ host NOTIFY changed)
    Q_PROPERTY(QString port READ port NOTIFY changed)
    Q_PROPERTY(bool tls READ tls NOTIFY changed)
    Q_PROPERTY(QString caFile READ caFile NOTIFY changed)
    Q_PROPERTY(QString user READ user NOTIFY changed)
    Q_PROPERTY(QString roomName READ roomName NOTIFY changed)
    Q_PROPERTY(bool fallback READ fallback NOTIFY changed)
    // Whether the secure store holds a password; the password itself is never shown.
    Q_PROPERTY(bool passwordStored READ passwordStored NOTIFY changed)
public:
    ControlRoomSettingsState(PreferencesStore &preferences, SecureStore &secureStore,
                             QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    const QString &host() const { return m_host; }
    const QString &port() const { return m_port; }
    bool tls() const { return m_tls; }
    const QString &caFile() const { return m_caFile; }
    const QString &user() const { return m_user; }
    const QString &roomName() const { return m_roomName; }
    bool fallback() const { return m_fallback; }
    bool passwordStored() const { return m_passwordStored; }

    Q_INVOKABLE void setEnabled(bool on);
    // One broker per line, "host" or "host:port"; text with a line that is no address is not taken.
    Q_INVOKABLE void setHost(const QString &host);
    // Digits from 1 to 65535 only; anything else is not taken.
    Q_INVOKABLE void setPort(const QString &port);
    Q_INVOKABLE void setTls(bool on);
    Q_INVOKABLE void setCaFile(const QString &path);
    Q_INVOKABLE void setUser(const QString &user);
    // A room name is one topic level: no '/', '+' or '#'; anything else is not taken.
    Q_INVOKABLE void setRoomName(const QString &name);
    Q_INVOKABLE void setFallback(bool on);
    // An empty password removes the stored one.
    Q_INVOKABLE void setPassword(const QString &password) { storePassword(password); }
    QCoro::Task<> storePassword(QString password);
    QCoro::Task<> loaded();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load();
    void writeText(QLatin1String key, QString *field, const QString &value);

    PreferencesStore &m_preferences;
    SecureStore &m_secureStore;
    bool m_enabled = false;
    QString m_host;
    QString m_port;
    bool m_tls = true;
    QString m_caFile;
    QString m_user;
    QString m_roomName;
    bool m_fallback = false;
    bool m_passwordStored = false;
    bool m_loaded = false;
};

} // namespace nubrela
