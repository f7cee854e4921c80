#include "app/controlroom/mqtt_connection.h"

#include <QMetaObject>
#include <QPointer>

#include <mosquitto.h>

#include <mutex>
#include <utility>

namespace nubrela {
namespace {

void initialiseLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString errorText(int code) {
    return QString::fromUtf8(mosquitto_strerror(code));
}

} // namespace

MqttConnection::MqttConnection(BrokerSettings settings, std::optional<Will> will, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_will(std::move(will)) {
    initialiseLibraryOnce();
}

MqttConnection::~MqttConnection() {
    if (!m_client) return;
    if (m_loopStarted) {
        // Forced: the network thread may be waiting out a reconnection delay.
        mosquitto_disconnect(m_client);
        mosquitto_loop_stop(m_client, true);
    }
    mosquitto_destroy(m_client);
}

bool MqttConnection::start(QString *error) {
    const auto fail = [error](const QString &reason) {
        if (error) *error = reason;
        return false;
    };
    if (m_client) return true;
    const QByteArray clientId = m_settings.clientId.toUtf8();
    m_client = mosquitto_new(clientId.constData(), /*clean_session=*/false, this);
    if (!m_client) return fail(QStringLiteral("the MQTT client could not be created"));
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_client, &MqttConnection::onConnect);
    mosquitto_disconnect_callback_set(m_client, &MqttConnection::onDisconnect);
    mosquitto_publish_callback_set(m_client, &MqttConnection::onPublish);
    mosquitto_subscribe_callback_set(m_client, &MqttConnection::onSubscribe);
    mosquitto_message_callback_set(m_client, &MqttConnection::onMessage);
    // The library tells why a TLS handshake failed only in its log.
    mosquitto_log_callback_set(m_client, &MqttConnection::onLog);
    mosquitto_reconnect_delay_set(m_client, 1, 10, true);

    if (!m_settings.user.isEmpty()) {
        const QByteArray user = m_settings.user.toUtf8();
        const QByteArray password = m_settings.password.toUtf8();
        const int rc = mosquitto_username_pw_set(m_client, user.constData(),
                                                 password.isEmpty() ? nullptr : password.constData());
        if (rc != MOSQ_ERR_SUCCESS) return fail(errorText(rc));
    }
    if (m_settings.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (m_settings.caFile.isEmpty()) {
            rc = mosquitto_int_option(m_client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        } else {
            const QByteArray caFile = m_settings.caFile.toLocal8Bit();
            rc = mosquitto_tls_set(m_client, caFile.constData(), nullptr, nullptr, nullptr, nullptr);
        }
        if (rc != MOSQ_ERR_SUCCESS) return fail(errorText(rc));
        // The broker's name is checked against its certificate; there is no way to switch it off.
        mosquitto_tls_insecure_set(m_client, false);
    }
    if (m_will) {
        const QByteArray topic = m_will->topic.toUtf8();
        const int rc = mosquitto_will_set(m_client, topic.constData(), int(m_will->payload.size()),
                                          m_will->payload.constData(), 1, true);
        if (rc != MOSQ_ERR_SUCCESS) return fail(errorText(rc));
    }
    const QByteArray host = m_settings.host.toUtf8();
    int rc = mosquitto_connect_async(m_client, host.constData(), m_settings.port,
                                     int(m_settings.keepAlive.count()));
    // A broker that is not there yet is no reason to give up: the network thread keeps trying. Nor
    // is a first handshake that failed at once on a quick machine: the library's log, read on this
    // thread's next turn, tells why, as it does for a handshake that fails later.
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO && rc != MOSQ_ERR_TLS) return fail(errorText(rc));
    rc = mosquitto_loop_start(m_client);
    if (rc != MOSQ_ERR_SUCCESS) return fail(errorText(rc));
    m_loopStarted = true;
    return true;
}

void MqttConnection::stop() {
    if (!m_client || !m_loopStarted) return;
    mosquitto_disconnect(m_client);
    mosquitto_loop_stop(m_client, false);
    m_loopStarted = false;
    m_connected = false;
}

std::optional<int> MqttConnection::publish(const QString &topic, const QByteArray &payload, int qos,
                                           bool retain) {
    if (!m_client) return std::nullopt;
    const QByteArray topicBytes = topic.toUtf8();
    int messageId = 0;
    const int rc = mosquitto_publish(m_client, &messageId, topicBytes.constData(), int(payload.size()),
                                     payload.isEmpty() ? nullptr : payload.constData(), qos, retain);
    // QoS 1 messages are queued in the session even while the broker is away.
    if (rc == MOSQ_ERR_SUCCESS || (rc == MOSQ_ERR_NO_CONN && qos > 0)) return messageId;
    return std::nullopt;
}

std::optional<int> MqttConnection::subscribe(const QString &pattern, int qos) {
    if (!m_client) return std::nullopt;
    const QByteArray bytes = pattern.toUtf8();
    int messageId = 0;
    if (mosquitto_subscribe(m_client, &messageId, bytes.constData(), qos) != MOSQ_ERR_SUCCESS)
        return std::nullopt;
    return messageId;
}

// The callbacks run on the library's thread: they only hand copies over to the owner's thread.
void MqttConnection::onConnect(mosquitto *, void *self, int code) {
    auto *connection = static_cast<MqttConnection *>(self);
    QMetaObject::invokeMethod(
        connection,
        [connection, code] {
            if (code == 0) {
                connection->m_connected = true;
                Q_EMIT connection->connected();
            } else {
                Q_EMIT connection->connectionRefused(QStringLiteral("the broker refused the login: ") +
                                                     QString::fromUtf8(mosquitto_connack_string(code)));
            }
        },
        Qt::QueuedConnection);
}

void MqttConnection::onDisconnect(mosquitto *, void *self, int) {
    auto *connection = static_cast<MqttConnection *>(self);
    QMetaObject::invokeMethod(
        connection,
        [connection] {
            const bool was = connection->m_connected;
            connection->m_connected = false;
            if (was) Q_EMIT connection->disconnected();
        },
        Qt::QueuedConnection);
}

void MqttConnection::onPublish(mosquitto *, void *self, int messageId) {
    auto *connection = static_cast<MqttConnection *>(self);
    QMetaObject::invokeMethod(
        connection, [connection, messageId] { Q_EMIT connection->published(messageId); },
        Qt::QueuedConnection);
}

void MqttConnection::onSubscribe(mosquitto *, void *self, int messageId, int, const int *) {
    auto *connection = static_cast<MqttConnection *>(self);
    QMetaObject::invokeMethod(
        connection, [connection, messageId] { Q_EMIT connection->subscribed(messageId); },
        Qt::QueuedConnection);
}

void MqttConnection::onLog(mosquitto *, void *self, int level, const char *text) {
    if (level != MOSQ_LOG_ERR || !text) return;
    auto *connection = static_cast<MqttConnection *>(self);
    QString line = QString::fromUtf8(text);
    QMetaObject::invokeMethod(
        connection, [connection, line = std::move(line)] { connection->noteLibraryError(line); },
        Qt::QueuedConnection);
}

// The library's lines name no secret: its errors are about sockets, TLS and the protocol.
void MqttConnection::noteLibraryError(const QString &text) {
    if (text.contains(QLatin1String("host name verification failed"))) {
        m_handshakeReasonTold = true;
        Q_EMIT connectionRefused(
            QStringLiteral("the broker's certificate is not made out to %1 (name mismatch)")
                .arg(m_settings.host));
    } else if (text.contains(QLatin1String("certificate verify failed"))) {
        // Also the closing line of a name mismatch, which has been told.
        if (std::exchange(m_handshakeReasonTold, false)) return;
        Q_EMIT connectionRefused(QStringLiteral(
            "the broker's certificate is not signed by an authority trusted here (unknown CA)"));
    } else {
        Q_EMIT connectionRefused(text);
    }
}

void MqttConnection::onMessage(mosquitto *, void *self, const mosquitto_message *message) {
    auto *connection = static_cast<MqttConnection *>(self);
    QString topic = QString::fromUtf8(message->topic);
    QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    const bool retained = message->retain;
    QMetaObject::invokeMethod(
        connection,
        [connection, topic = std::move(topic), payload = std::move(payload), retained] {
            Q_EMIT connection->messageReceived(topic, payload, retained);
        },
        Qt::QueuedConnection);
}

} // namespace nubrela
