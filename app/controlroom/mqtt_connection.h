#pragma once

#include "app/controlroom/broker_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct mosquitto;
struct mosquitto_message;

namespace nubrela {

// One persistent MQTT session (clean session off) on a network thread of our own; every signal
// arrives on the thread that owns this object. The thread never gives up: after any loss or
// failure (a broker restart, a TLS or protocol error, a refused login, no answer) it tries the
// brokers of the settings in order, waiting between rounds from the settings' first wait,
// doubling to the longest, and starting over from the first wait once a connection has held. The
// library's own reconnection is not used: its loop ends for good after some TLS and protocol
// errors. QoS 1 messages that the broker has not acknowledged are kept and sent again after the
// reconnection, also to another broker of the list. Received messages can be decoded on the
// network thread too (setDecoder), so that a large body is never read on the owner's event loop.
class MqttConnection : public QObject {
    Q_OBJECT
public:
    struct Will {
        QString topic;
        QByteArray payload;
    };

    // Turns a received message into what the owner's thread is to get, on the network thread; an
    // invalid value drops the message there.
    using Decoder = std::function<QVariant(const QString &topic, const QByteArray &payload, bool retained)>;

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

    // From now on every message arrives as messageDecoded, read by the decoder on the network
    // thread: what anybody allowed to publish may send is never read on the owner's event loop,
    // which gets only the result. Without a decoder messages arrive as messageReceived.
    void setDecoder(Decoder decoder);

Q_SIGNALS:
    // After every successful connection: subscriptions made here are renewed by the caller.
    void connected();
    void disconnected();
    // The broker has taken a QoS 1 message (PUBACK).
    void published(int messageId);
    // The broker has taken a subscription (SUBACK): what is published from now on comes here.
    void subscribed(int messageId);
    void messageReceived(const QString &topic, const QByteArray &payload, bool retained);
    void messageDecoded(const QVariant &message);
    // A connection could not be made: the broker refused the login, the handshake failed (the
    // broker's certificate is not for its name, or from an authority not trusted here), or the
    // broker did not answer. The network thread keeps trying.
    void connectionRefused(const QString &reason);

private:
    static void onConnect(mosquitto *, void *self, int code);
    static void onDisconnect(mosquitto *, void *self, int code);
    static void onPublish(mosquitto *, void *self, int messageId);
    static void onSubscribe(mosquitto *, void *self, int messageId, int grantedCount, const int *granted);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message);
    static void onLog(mosquitto *, void *self, int level, const char *text);
    void noteLibraryError(const QString &text);

    // On the network thread.
    void run();
    // Whether the broker took the connection; returns once it has ended.
    bool holdSession(const BrokerAddress &address);
    // False when a stop came during the wait.
    bool waitBeforeRetry(std::chrono::milliseconds wait);
    void reportFailure(const BrokerAddress &address, int code);

    BrokerSettings m_settings;
    std::optional<Will> m_will;
    mosquitto *m_client = nullptr;
    bool m_connected = false;

    std::mutex m_decoderMutex;
    Decoder m_decoder;

    std::thread m_network;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_accepted{false}; // the broker has acknowledged the attempt under way
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
    // Why the attempt under way failed, gathered from the library's log on the network thread.
    std::mutex m_reasonMutex;
    QString m_attemptHost;
    QString m_attemptReason;
    // A name mismatch is told in two lines, the second the same as an unknown authority's.
    bool m_handshakeReasonTold = false;
};

} // namespace nubrela
