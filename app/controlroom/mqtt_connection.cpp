#include "app/controlroom/mqtt_connection.h"

#include <QMetaObject>

#include <mosquitto.h>

#include <algorithm>
#include <utility>

namespace nubrela {
namespace {

using Clock = std::chrono::steady_clock;

// How long one turn of the network thread waits for the socket: also how soon it sees a stop.
constexpr int kTurnMs = 100;
// How long a clean goodbye may take to go out before the thread leaves without it.
constexpr auto kGoodbyeLimit = std::chrono::seconds(1);

// The library's global setup must not run twice at once, and several connections may be
// constructed in one process; call_once makes later callers wait for the first and then skip it.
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
    stop();
    if (m_client) mosquitto_destroy(m_client);
}

bool MqttConnection::start(QString *error) {
    const auto fail = [error](const QString &reason) {
        if (error) *error = reason;
        return false;
    };
    if (m_client) return true;
    if (m_settings.host.isEmpty()) return fail(QStringLiteral("no broker is named"));
    const QByteArray clientId = m_settings.clientId.toUtf8();
    m_client = mosquitto_new(clientId.constData(), /*clean_session=*/false, this);
    if (!m_client) return fail(QStringLiteral("the MQTT client could not be created"));
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Calls from the owner's thread leave the socket to the network thread.
    mosquitto_threaded_set(m_client, true);
    mosquitto_connect_callback_set(m_client, &MqttConnection::onConnect);
    mosquitto_disconnect_callback_set(m_client, &MqttConnection::onDisconnect);
    mosquitto_publish_callback_set(m_client, &MqttConnection::onPublish);
    mosquitto_subscribe_callback_set(m_client, &MqttConnection::onSubscribe);
    mosquitto_message_callback_set(m_client, &MqttConnection::onMessage);
    // The library tells why a TLS handshake failed only in its log.
    mosquitto_log_callback_set(m_client, &MqttConnection::onLog);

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
    m_stopping = false;
    m_network = std::thread([this] { run(); });
    return true;
}

void MqttConnection::stop() {
    if (!m_network.joinable()) return;
    {
        const std::lock_guard lock(m_waitMutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Queued for the network thread, which writes it and then leaves.
    mosquitto_disconnect(m_client);
    m_network.join();
    m_connected = false;
}

void MqttConnection::run() {
    std::chrono::milliseconds wait = m_settings.reconnectFirst;
    const QList<BrokerAddress> addresses = m_settings.addresses();
    while (!m_stopping) {
        bool held = false;
        for (const BrokerAddress &address : addresses) {
            if (m_stopping) return;
            held = holdSession(address);
            if (held) break;
        }
        // A connection that held starts the waits over; one the broker drops at once (another
        // client with this id, say) is still not tried more than once per first wait.
        if (held) wait = m_settings.reconnectFirst;
        if (!waitBeforeRetry(wait)) return;
        if (!held)
            wait = std::min(wait * 2, std::max(m_settings.reconnectLongest, m_settings.reconnectFirst));
    }
}

bool MqttConnection::waitBeforeRetry(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_waitMutex);
    return !m_wake.wait_for(lock, wait, [this] { return m_stopping.load(); });
}

bool MqttConnection::holdSession(const BrokerAddress &address) {
    m_accepted = false;
    {
        const std::lock_guard lock(m_reasonMutex);
        m_attemptHost = address.host;
        m_attemptReason.clear();
        m_handshakeReasonTold = false;
    }
    const QByteArray host = address.host.toUtf8();
    int rc =
        mosquitto_connect_async(m_client, host.constData(), address.port, int(m_settings.keepAlive.count()));
    if (rc != MOSQ_ERR_SUCCESS) {
        reportFailure(address, rc);
        return false;
    }
    // A broker that takes the socket but never answers it is given up after one keep-alive.
    const Clock::time_point answerLimit = Clock::now() + m_settings.keepAlive;
    std::optional<Clock::time_point> goodbyeLimit;
    while (true) {
        rc = mosquitto_loop(m_client, kTurnMs, 1);
        const bool accepted = m_accepted;
        if (rc != MOSQ_ERR_SUCCESS) {
            if (!accepted && !m_stopping) reportFailure(address, rc);
            return accepted;
        }
        const Clock::time_point now = Clock::now();
        if (m_stopping) {
            if (!accepted) return false;
            if (!goodbyeLimit) goodbyeLimit = now + kGoodbyeLimit;
            if (now > *goodbyeLimit) return true;
        } else if (!accepted && now > answerLimit) {
            reportFailure(address, MOSQ_ERR_TIMEOUT);
            return false;
        }
    }
}

// One reason per failed attempt, from what the library said during it: the same failure every
// time is then the same text every time.
void MqttConnection::reportFailure(const BrokerAddress &address, int code) {
    QString reason;
    {
        const std::lock_guard lock(m_reasonMutex);
        reason = std::exchange(m_attemptReason, QString());
    }
    if (reason.isEmpty()) {
        // Read at once: the text of MOSQ_ERR_ERRNO is this thread's errno.
        const QString why = code == MOSQ_ERR_TIMEOUT ? QStringLiteral("no answer") : errorText(code);
        reason = QStringLiteral("%1:%2 does not answer (%3)").arg(address.host).arg(address.port).arg(why);
    }
    QMetaObject::invokeMethod(
        this, [this, reason = std::move(reason)] { Q_EMIT connectionRefused(reason); }, Qt::QueuedConnection);
}

std::optional<int> MqttConnection::publish(const QString &topic, const QByteArray &payload, int qos,
                                           bool retain) {
    if (!m_client) return std::nullopt;
    const QByteArray topicBytes = topic.toUtf8();
    int messageId = 0;
    // An empty payload is passed as null with length 0. Sent with retain, it makes the broker
    // delete the retained message of that topic.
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

// The callbacks run on the network thread: they only hand copies over to the owner's thread.
void MqttConnection::onConnect(mosquitto *, void *self, int code) {
    auto *connection = static_cast<MqttConnection *>(self);
    if (code == 0) {
        connection->m_accepted = true;
        QMetaObject::invokeMethod(
            connection,
            [connection] {
                connection->m_connected = true;
                Q_EMIT connection->connected();
            },
            Qt::QueuedConnection);
        return;
    }
    const std::lock_guard lock(connection->m_reasonMutex);
    connection->m_attemptReason =
        QStringLiteral("the broker refused the login: ") + QString::fromUtf8(mosquitto_connack_string(code));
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
    static_cast<MqttConnection *>(self)->noteLibraryError(QString::fromUtf8(text));
}

// The library's lines name no secret: its errors are about sockets, TLS and the protocol. A
// name mismatch outweighs the unknown authority the library adds after it; otherwise the first
// line of an attempt tells its reason.
void MqttConnection::noteLibraryError(const QString &text) {
    const std::lock_guard lock(m_reasonMutex);
    if (text.contains(QLatin1String("host name verification failed"))) {
        m_handshakeReasonTold = true;
        m_attemptReason = QStringLiteral("the broker's certificate is not made out to %1 (name mismatch)")
                              .arg(m_attemptHost);
    } else if (m_handshakeReasonTold) {
        return;
    } else if (text.contains(QLatin1String("certificate verify failed"))) {
        m_attemptReason = QStringLiteral(
            "the broker's certificate is not signed by an authority trusted here (unknown CA)");
    } else if (m_attemptReason.isEmpty()) {
        m_attemptReason = text;
    }
}

void MqttConnection::setDecoder(Decoder decoder) {
    const std::lock_guard lock(m_decoderMutex);
    m_decoder = std::move(decoder);
}

void MqttConnection::onMessage(mosquitto *, void *self, const mosquitto_message *message) {
    auto *connection = static_cast<MqttConnection *>(self);
    QString topic = QString::fromUtf8(message->topic);
    QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    const bool retained = message->retain;
    Decoder decoder;
    {
        const std::lock_guard lock(connection->m_decoderMutex);
        decoder = connection->m_decoder;
    }
    if (decoder) {
        QVariant decoded = decoder(topic, payload, retained);
        if (!decoded.isValid()) return;
        QMetaObject::invokeMethod(
            connection,
            [connection, decoded = std::move(decoded)] { Q_EMIT connection->messageDecoded(decoded); },
            Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        connection,
        [connection, topic = std::move(topic), payload = std::move(payload), retained] {
            Q_EMIT connection->messageReceived(topic, payload, retained);
        },
        Qt::QueuedConnection);
}

} // namespace nubrela
