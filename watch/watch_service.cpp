/*
 * Runs the watcher from start to goodbye. start() makes the data folder and the Parts, loads the
 * units, finds the broker password and the watcher's id, then builds the monitor, the connection
 * and the publishers, and only at the end connects and begins polling. stop() ends polling, gives
 * the offline message a short time to go out, and emits finished() for the caller to end the
 * program. storeBrokerPassword() needs none of this and works without start(). Because start() is
 * a coroutine, the service may be gone or asked to stop while it is suspended.
 */
#include "watch/watch_service.h"

#include "app/controlroom/mqtt_connection.h"
#include "app/controlroom/room_publisher.h"
#include "app/controlroom/room_share.h"
#include "app/controlroom/room_topics.h"
#include "app/controlroom/unit_state_publisher.h"
#include "app/models/json_text.h"
#include "app/models/log_categories.h"
#include "app/models/strict_utf8.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/local_preferences_store.h"
#include "app/platform/owner_only.h"
#include "app/platform/store_keys.h"
#include "app/platform/unavailable_services.h"
#include "app/providers/configuration_provider.h"
#include "watch/credential_file_store.h"
#include "watch/stall_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSysInfo>
#include <QTextStream>
#include <QTimer>

namespace nubrela {
namespace {

// storeBrokerPassword() writes under this key and start() reads it; a changed key would leave
// stored passwords unfound.
const QString kBrokerPasswordKey = QStringLiteral("broker_password");
const QString kWatcherIdKey = QStringLiteral("room_watcher_id");
// The names under which a systemd unit hands the two secrets over (LoadCredentialEncrypted=).
const QString kUnitsCredential = QStringLiteral("nubrela-units");
const QString kPasswordCredential = QStringLiteral("nubrela-broker-password");

// A config.nbr as the desk's import reads it: a list of records, or a single record.
std::optional<ConfigurationList> recordsOfFile(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    // Reads at most one byte over the limit: that extra byte is enough to show that the file is
    // too large, without loading all of it.
    const QByteArray bytes = file.read(JsonLimits::received().maxBytes + 1);
    const std::optional<QString> text =
        bytes.size() > JsonLimits::received().maxBytes ? std::nullopt : decodeStrictUtf8(bytes);
    // Too large, not valid UTF-8 and not valid JSON all end up as an empty json and share one
    // error message.
    const std::optional<Json> json = text ? parseJson(*text, JsonLimits::received()) : std::nullopt;
    if (!json) {
        *error = QStringLiteral("%1 is not a config.nbr file").arg(path);
        return std::nullopt;
    }
    const Json elements = json->is_array() ? *json : Json::array({*json});
    ConfigurationList records;
    for (const Json &element : elements) {
        QString why;
        std::optional<Configuration> record = Configuration::fromJson(element, &why);
        // One unreadable record refuses the whole file, so a caller never replaces its units with
        // part of a list. An empty array is valid and gives an empty list.
        if (!record) {
            *error = QStringLiteral("%1 holds a record that cannot be read: %2").arg(path, why);
            return std::nullopt;
        }
        records.append(std::move(*record));
    }
    return records;
}

// The secrets of a list handed over by systemd stay in memory: nothing is written back.
class MemorySecureStore final : public SecureStore {
public:
    // An unknown key is answered as "nothing stored", not as a failure.
    QCoro::Task<SecureReadResult> read(QString key) override {
        const auto found = m_texts.constFind(key);
        co_return found == m_texts.constEnd() ? SecureReadResult::nothingStored()
                                              : SecureReadResult::foundText(*found);
    }
    QCoro::Task<SecureStoreResult> write(QString key, QString text) override {
        m_texts.insert(key, text);
        co_return SecureStoreResult::success();
    }
    QCoro::Task<SecureStoreResult> remove(QString key) override {
        m_texts.remove(key);
        co_return SecureStoreResult::success();
    }

private:
    QHash<QString, QString> m_texts;
};

// A watcher shows nothing: the notification server is "not there" for good, not "failed".
class NoNotifications final : public NotificationService {
public:
    QCoro::Task<StartResult> start() override { co_return StartResult::refused; }
    QCoro::Task<bool> show(int, QString, QString, QString) override { co_return false; }
};

} // namespace

// Order matters: later members are built from earlier ones, and C++ destroys members in reverse,
// so the publishers go before the connection, and the connection before the monitor and the
// provider. The pointers stay null until start() reaches them.
struct WatchService::Parts {
    explicit Parts(const WatchOptions &options)
        : credentials(QDir(options.dataDir).filePath(QStringLiteral("credentials.json")))
        , preferences(QDir(options.dataDir).filePath(QStringLiteral("watch.ini"))) {}

    CredentialFileStore credentials;
    MemorySecureStore handedOver;
    LocalPreferencesStore preferences;
    std::unique_ptr<ConfigurationProvider> provider;
    NoNotifications notificationService;
    UnavailableBadge badge;
    AlertNotifications notifications{notificationService, badge, QStringLiteral("en")};
    AlertTracking tracking{preferences, notifications};
    AlertBeep beep{nullptr};
    std::unique_ptr<StatusMonitor> monitor;
    std::unique_ptr<MqttConnection> connection;
    std::unique_ptr<RoomShare> share;
    std::unique_ptr<RoomPublisher> publisher;
    std::unique_ptr<UnitStatePublisher> unitStates;
};

WatchService::WatchService(WatchOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options)) {}

// Defined here, where Parts is a complete type, as deleting it through a unique_ptr requires.
WatchService::~WatchService() = default;

// Opens its own store on the same credentials.json that Parts uses, so a later start() finds the
// password there.
QCoro::Task<bool> WatchService::storeBrokerPassword(QString password, QString *error) {
    CredentialFileStore store(QDir(m_options.dataDir).filePath(QStringLiteral("credentials.json")));
    const SecureStoreResult written = co_await store.write(kBrokerPasswordKey, password);
    if (!written) *error = written.error;
    co_return bool(written);
}

// Kept, so that a watcher started again is the same watcher and keeps its units.
QCoro::Task<QString> WatchService::watcherId() {
    // An id from the command line wins and is not written to the preferences, so a run without it
    // goes back to the kept one.
    if (!m_options.watcherId.isEmpty()) co_return m_options.watcherId;
    const std::optional<QString> stored = m->preferences.readText(kWatcherIdKey);
    // A kept id that cannot be a topic level is passed over, and the new one is written in its
    // place.
    if (stored && room_topics::isTopicLevel(*stored)) co_return *stored;
    // Host "desk/a" with process id 4711 becomes "desk_a-4711": the characters with a meaning in
    // MQTT topics are replaced, because the id is used in the presence topic.
    QString made =
        QSysInfo::machineHostName() + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid());
    made.replace(QLatin1Char('/'), QLatin1Char('_'))
        .replace(QLatin1Char('+'), QLatin1Char('_'))
        .replace(QLatin1Char('#'), QLatin1Char('_'));
    if (!room_topics::isTopicLevel(made))
        made = QStringLiteral("watcher-") + QString::number(QCoreApplication::applicationPid());
    co_await m->preferences.writeText(kWatcherIdKey, made);
    co_return made;
}

QCoro::Task<bool> WatchService::loadUnits(QString *error) {
    // The list and its logins: a config.nbr handed over by systemd, else the credential file,
    // which --import fills.
    const std::optional<QString> handedOver = systemdCredential(kUnitsCredential);
    // An explicit --import wins over a list from systemd, and is then saved to the credential
    // file.
    const bool fromSystemd = handedOver && m_options.importFile.isEmpty();
    SecureStore &store = fromSystemd ? static_cast<SecureStore &>(m->handedOver) : m->credentials;
    m->provider = std::make_unique<ConfigurationProvider>(store, m->preferences);
    // Loaded even when an import follows: an unreadable store stops the work here, before the
    // import could overwrite it, and the provider must know the old units to tell which ones
    // leave.
    const ConfigurationLoadResult loaded = co_await m->provider->loadConfigurations();
    if (!loaded.ok()) {
        *error = QStringLiteral("the stored units cannot be read: ") + loaded.error;
        co_return false;
    }

    QString importPath = m_options.importFile;
    if (fromSystemd) {
        // The handed-over file goes through the same reading and checks as an imported one.
        importPath = QDir(qEnvironmentVariable("CREDENTIALS_DIRECTORY")).filePath(kUnitsCredential);
    }
    if (importPath.isEmpty()) co_return true;
    const std::optional<ConfigurationList> records = recordsOfFile(importPath, error);
    // A bad file ends here with the stored units and their alert data untouched.
    if (!records) co_return false;
    // A unit imported again under its id keeps the alerts it has published: the room hears each once.
    for (const QString &id : m->provider->idsLeavingFor(*records))
        co_await m->tracking.clearStoredAlertData(id);
    // Must come after the loop, which asks the provider about its old list.
    m->provider->replaceConfigurations(*records);
    co_await m->provider->saveConfigurations();
    co_return true;
}

QCoro::Task<bool> WatchService::start(QString *error) {
    // Turns null if the service is destroyed while this coroutine is suspended. Check it after a
    // co_await before touching any member, as the code below does.
    QPointer self = this;
    // Comes before the Parts, whose files lie in this folder.
    if (!owner_only::makeFolder(m_options.dataDir)) {
        *error = QStringLiteral("the data folder %1 cannot be made").arg(m_options.dataDir);
        co_return false;
    }
    m = std::make_unique<Parts>(m_options);
    if (m_options.reportStalls) {
        m_stallProbe = std::make_unique<StallProbe>();
        m_stallProbe->start();
    }
    const bool unitsLoaded = co_await loadUnits(error);
    // The service is checked along with the result, since m is gone if it was destroyed.
    if (!self || !unitsLoaded) co_return false;
    for (const Configuration &config : m->provider->configurations()) {
        if (!room_topics::isTopicLevel(config.id()))
            qWarning().noquote() << "unit" << config.name()
                                 << "is not published: its id cannot be a topic level";
    }

    // A copy, so the password and client id added below do not end up in m_options.
    BrokerSettings broker = m_options.broker;
    const std::optional<QString> handedPassword = systemdCredential(kPasswordCredential);
    if (handedPassword) {
        // Trimming takes off a newline at the file's end, and with it spaces at either end, which
        // a stored password keeps.
        broker.password = handedPassword->trimmed();
    } else {
        const SecureReadResult stored = co_await m->credentials.read(kBrokerPasswordKey);
        if (!self) co_return false;
        // A failed read ends the start instead of trying the broker without the password.
        if (stored.failed()) {
            *error = stored.error;
            co_return false;
        }
        broker.password = stored.text;
    }

    // The watcher polls exactly as a desk with status monitoring on.
    co_await m->preferences.writeBool(store_keys::homeMonitoringEnabled, true);
    if (!self) co_return false;
    Durations durations;
    durations.pollInterval = m_options.pollInterval;
    m->monitor = std::make_unique<StatusMonitor>(*m->provider, m->preferences, m->tracking, m->notifications,
                                                 m->beep, durations);
    const QString id = co_await watcherId();
    if (!self) co_return false;
    // One session per watcher: the broker drops a client whose id another one takes.
    broker.clientId = QStringLiteral("nubrela-watch-%1-%2").arg(broker.room, id);
    // MQTT hands the will over when connecting, so it has to be ready before the connection is
    // made.
    MqttConnection::Will will{room_topics::watcherPresence(broker.room, id),
                              RoomPublisher::offlinePresence(QDateTime::currentDateTimeUtc())};
    // No co_await may come between here and the making of the share: stop() takes an existing
    // connection as proof that the monitor and the share exist too.
    m->connection = std::make_unique<MqttConnection>(broker, will);
    // Why the broker cannot be reached, once per change of reason, rather than silent retries.
    connect(m->connection.get(), &MqttConnection::connectionRefused, this, [this](const QString &reason) {
        // Reasons A, A, B, A give three log lines: A, B, A. Connecting clears the kept reason, so
        // the same failure is logged again after a working connection.
        if (reason == m_lastConnectionFailure) return;
        m_lastConnectionFailure = reason;
        qCWarning(lcControlRoom).noquote() << "the broker cannot be reached:" << reason;
    });
    connect(m->connection.get(), &MqttConnection::connected, this, [this] {
        if (!m_lastConnectionFailure.isEmpty())
            qCInfo(lcControlRoom).noquote() << "connected to the broker again";
        m_lastConnectionFailure.clear();
    });
    m->share = std::make_unique<RoomShare>(*m->provider, m->tracking, *m->connection, id,
                                           qint64(m_options.pollInterval.count()));
    // Set before monitoring begins below, so that the first cycle already asks the share which
    // units to poll.
    m->monitor->setAskedSystems(
        [share = m->share.get()](const QString &unitId) { return share->polls(unitId); });
    m->publisher = std::make_unique<RoomPublisher>(*m->monitor, *m->provider, m->tracking, m->preferences,
                                                   *m->connection, *m->share, m_options.lastGoodRefresh);
    m->unitStates = std::make_unique<UnitStatePublisher>(*m->provider, m->tracking, *m->connection, *m->share,
                                                         *m->publisher);
    // Started only once the objects built on the connection exist, so that they are there for its
    // first events.
    if (!m->connection->start(error)) co_return false;
    co_await m->monitor->loadMonitoringPrefAndSetup();
    co_return true;
}

void WatchService::stop() {
    if (m_stallProbe)
        QTextStream(stderr) << "longest stall of the event loop: busy " << m_stallProbe->longestBusy().count()
                            << " ms, late " << m_stallProbe->longestLate().count() << " ms" << Qt::endl;
    // Stopped before a connection was made: there is no one to say goodbye to, so the end is
    // reported at once.
    if (!m || !m->connection) {
        Q_EMIT finished();
        return;
    }
    // Polling ends first, so that no new cycle begins after the goodbye.
    m->monitor->stopPolling();
    const std::optional<int> goodbye = m->share->announceOffline();
    // The goodbye is worth a short wait: without it desks would see the watcher as online until
    // the broker's keep-alive runs out, since a clean disconnect sends no will.
    auto *deadline = new QTimer(this);
    deadline->setSingleShot(true);
    // Can be reached by the published goodbye, the deadline or the direct call below; m_stopped
    // lets only the first one through, so finished() is emitted once from here.
    const auto finish = [this, deadline] {
        if (m_stopped) return;
        m_stopped = true;
        deadline->stop();
        if (m && m->connection) m->connection->stop();
        Q_EMIT finished();
    };
    connect(m->connection.get(), &MqttConnection::published, this, [finish, goodbye](int messageId) {
        // Other messages may still be confirmed in the meantime; only the goodbye's own id ends
        // the wait. An empty goodbye equals no id.
        if (goodbye == messageId) finish();
    });
    connect(deadline, &QTimer::timeout, this, finish);
    // Limits the wait to two seconds if the confirmation does not come.
    deadline->start(2000);
    // With no goodbye sent or no connection there is nothing to wait for, so the deadline is cut
    // short.
    if (!goodbye || !m->connection->isConnected()) finish();
}

} // namespace nubrela
