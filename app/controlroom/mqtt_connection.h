#pragma once

#include "app/controlroom/broker_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

struct mosquitto;
struct mosquitto_message;

namespace nubrela {

// One persistent MQTT session (clean session off) on libmosquitto's own network thread; every
// signal arrives on the thread that owns this object. The library reconnects by itself after a
// loss and resends QoS 1 messages that the broker has not acknowledged.
class MqttConnection : public QObject {
    Q_OBJECT
public:
    struct Will {
        QString topic;
        QByteArray payload;
    };

    explicit MqttConnection(BrokerSettings settings, std::optional<Will> will = std::nullopt,
                            QObject *parent = nullptr);
    ~MqttConnection() override;

    // Starts connecting; false (with the reason) when the settings cannot even be applied.
    bool start(QString *error = nullptr);
    // A last message before a clean goodbye: the broker sends no will after a disconnect.
    void stop();
    bool isConnected() const { return m_connected; }

    // The message id, or nullopt when the library refused the message. A QoS 1 message taken
    // while the broker is away waits in the session and goes out after the reconnection.
    std::optional<int> publish(const QString &topic, const QByteArray &payload, int qos, bool retain);
    // The message id, which the broker's acknowledgement (subscribed) names; nullopt when refused.
    std::optional<int> subscribe(const QString &pattern, int qos);

    const BrokerSettings &settings() const { return m_settings; }

Q_SIGNALS:
    // After every successful connection: subscriptions made here are renewed by the caller.
    void connected();
    void disconnected();
    // The broker has taken a QoS 1 message (PUBACK).
    void published(int messageId);
    // The broker has taken a subscription (SUBACK): what is published from now on comes here.
    void subscribed(int messageId);
    void messageReceived(const QString &topic, const QByteArray &payload, bool retained);
    // The broker refused the login or the handshake failed (the broker's certificate is not for
    // its name, or from an authority not trusted here); the library keeps trying.
    void connectionRefused(const QString &reason);

private:
    static void onConnect(mosquitto *, void *self, int code);
    static void onDisconnect(mosquitto *, void *self, int code);
    static void onPublish(mosquitto *, void *self, int messageId);
    static void onSubscribe(mosquitto *, void *self, int messageId, int grantedCount, const int *granted);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message);
    static void onLog(mosquitto *, void *self, int level, const char *text);
    void noteLibraryError(const QString &text);

    BrokerSettings m_settings;
    std::optional<Will> m_will;
    mosquitto *m_client = nullptr;
    bool m_connected = false;
    bool m_loopStarted = false;
    // A name mismatch is told in two lines, the second the same as an unknown authority's.
    bool m_handshakeReasonTold = false;
};

} // namespace nubrela
