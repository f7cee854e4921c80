#include "app/monitoring/alert_tracking.h"

#include "app/models/alert_list_builder.h"
#include "app/models/clock.h"
#include "app/models/json_text.h"
#include "app/monitoring/alert_notifications.h"
#include "app/platform/alert_history.h"
#include "app/platform/alert_history_schema.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace nubrela {
namespace {

QString signatureSetText(const AlertSignatureSet &signatures) {
    Json array = Json::array();
    for (const QString &signature : signatures) array.push_back(signature.toStdString());
    return compactJson(array);
}

// The entries are written one by one rather than gathered into one JSON array first: a long list
// would otherwise be copied whole for every write.
QString unreadListText(const UnreadAlertList &entries) {
    std::string text = "[";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0) text += ',';
        text += entries[i].compactText();
    }
    text += ']';
    return QString::fromStdString(text);
}

UnreadAlertList decodeUnreadList(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return {};
    const std::optional<Json> decoded = parseJson(*text);
    if (!decoded || !decoded->is_array()) return {};
    AlertListBuilder entries;
    for (const Json &element : *decoded) {
        if (!element.is_object()) return {};
        entries.append(element);
    }
    return entries.takeList();
}

AlertSignatureSet decodeSignatureSet(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return {};
    const std::optional<Json> decoded = parseJson(*text);
    if (!decoded || !decoded->is_array()) return {};
    AlertSignatureSet signatures;
    QSet<QString> seen;
    for (const Json &element : *decoded) {
        const QString signature = jsonTextForm(element).value_or(QString());
        if (!seen.contains(signature)) {
            seen.insert(signature);
            signatures.append(signature);
        }
    }
    return signatures;
}

struct DecodedLists {
    AlertSignatureSet seen;
    UnreadAlerts unread;
};

DecodedLists decodeLists(const std::optional<QString> &stateText, const std::optional<QString> &unreadText) {
    return DecodedLists{decodeSignatureSet(stateText), UnreadAlerts(decodeUnreadList(unreadText))};
}

// Lists this short are decoded (in characters of text) and encoded (in entries) where they are
// asked for: well under a millisecond, less than the trip to another thread costs.
constexpr qsizetype kDecodedHere = qsizetype{32} * 1024;
constexpr qsizetype kEncodedHere = 100;

// Decoding and encoding long lists: two threads at low priority, so that a first cycle over many
// systems never takes every core away from the interface thread.
QThreadPool &listWorkers() {
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        made->setThreadPriority(QThread::LowPriority);
        return made;
    }();
    return *pool;
}

struct CommitTexts {
    std::optional<QString> unread; // nullopt: the list is empty, its key goes
    QString seen;
};

} // namespace

AlertTracking::AlertTracking(PreferencesStore &preferences, AlertNotifications &notifications,
                             Durations durations, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_notifications(notifications)
    , m_durations(durations) {
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { retryKeptCommits(); });
}

void AlertTracking::setHistory(AlertHistory *history, std::function<QDateTime()> clock) {
    m_history = history;
    m_clock = clock ? std::move(clock) : systemClock();
}

// In the same commit as the unread list, so the history holds what the list was given. An alert
// committed before a restart and seen as new again after it stays one row: the history keeps one
// per system and signature, and ignores the second.
void AlertTracking::historyRows(SystemAlerts &alerts, const Configuration &config, const AlertList &newAlerts,
                                std::optional<qint64> notifiedAt) {
    const qint64 receivedAt = m_clock().toMSecsSinceEpoch();
    const QVariant notified = notifiedAt ? QVariant(*notifiedAt) : QVariant(QMetaType(QMetaType::LongLong));
    for (const AlertObject &alert : newAlerts) {
        alerts.history.append(StoreBatch::Row{QString::fromLatin1(alert_history_schema::table),
                                              {{QStringLiteral("system_id"), config.id()},
                                               {QStringLiteral("system_name"), config.name()},
                                               {QStringLiteral("members"), alert.compactJson()},
                                               {QStringLiteral("signature"), alertSignature(alert)},
                                               {QStringLiteral("received_at"), receivedAt},
                                               {QStringLiteral("notified_at"), notified},
                                               {QStringLiteral("muted"), notifiedAt ? 0 : 1}}});
    }
}

// A retry under way when the tracking goes would find its turns gone: the timer stops first, and
// the tracking outlives every operation started on it, as its callers promise.
AlertTracking::~AlertTracking() {
    m_retryTimer.stop();
}

QCoro::Task<bool> AlertTracking::readStored(QString configId, std::shared_ptr<SystemAlerts> alerts) {
    const QStringList keys{store_keys::alertStateKey(configId), store_keys::unreadAlertsKey(configId)};
    const StoreReadResult read = co_await m_preferences.readTexts(keys);
    if (read.failed || read.values.size() != 2) co_return false;
    // A long list takes longer to decode than a frame lasts; a short one is not worth the trip.
    const qsizetype length =
        read.values[0].value_or(QString()).size() + read.values[1].value_or(QString()).size();
    DecodedLists stored;
    if (length <= kDecodedHere) {
        stored = decodeLists(read.values[0], read.values[1]);
    } else {
        QFuture<DecodedLists> decoding =
            QtConcurrent::run(&listWorkers(), decodeLists, read.values[0], read.values[1]);
        stored = co_await decoding;
    }
    if (!alerts->storedUnknown) {
        alerts->seen = std::move(stored.seen);
        alerts->unread = std::move(stored.unread);
    } else {
        // What this run did meanwhile goes on top of what the store held: the entries the
        // operator has read since stay read, those appended since come after the stored ones.
        UnreadAlertList merged;
        QSet<QString> signatures;
        for (const AlertObject &entry : stored.unread.entries()) {
            const QString signature = alertSignature(entry);
            if (alerts->removedWhileUnknown.contains(signature)) continue;
            signatures.insert(signature);
            merged.append(entry);
        }
        for (const AlertObject &entry : alerts->unread.entries()) {
            const QString signature = alertSignature(entry);
            if (signatures.contains(signature)) continue;
            signatures.insert(signature);
            merged.append(entry);
        }
        alerts->unread.assign(std::move(merged));
        alerts->removedWhileUnknown.clear();
        alerts->storedUnknown = false;
        alerts->unstored = true;
    }
    Q_EMIT unreadChanged(configId);
    co_return true;
}

QCoro::Task<std::shared_ptr<AlertTracking::SystemAlerts>> AlertTracking::systemAlerts(QString configId) {
    std::shared_ptr<SystemAlerts> &slot = m_systems[configId];
    if (!slot) slot = std::make_shared<SystemAlerts>();
    std::shared_ptr<SystemAlerts> alerts = slot;
    if (!alerts->loaded) {
        // Unreadable now: this run goes on from empty lists and merges once the store answers.
        if (!co_await readStored(configId, alerts)) alerts->storedUnknown = true;
        alerts->loaded = true;
    }
    co_return alerts;
}

void AlertTracking::appendEntries(SystemAlerts &alerts, const Configuration &config,
                                  const AlertList &newAlerts) {
    AlertListBuilder entries;
    QStringList signatures;
    QSet<QString> inBatch;
    for (const AlertObject &alert : newAlerts) {
        QString signature = alertSignature(alert);
        if (inBatch.contains(signature) || alerts.unread.contains(signature)) continue;
        inBatch.insert(signature);
        alerts.removedWhileUnknown.remove(signature);
        appendUnreadEntry(entries, config.id(), config.name(), alert);
        signatures.append(std::move(signature));
    }
    if (entries.size() == 0) return;
    alerts.unread.append(entries.takeList(), signatures);
    alerts.unstored = true;
    Q_EMIT unreadChanged(config.id());
}

void AlertTracking::replaceUnread(const QString &configId, SystemAlerts &alerts, UnreadAlertList entries) {
    UnreadAlerts replaced(std::move(entries));
    if (alerts.storedUnknown)
        for (const AlertObject &entry : alerts.unread.entries()) {
            QString signature = alertSignature(entry);
            if (!replaced.contains(signature)) alerts.removedWhileUnknown.insert(std::move(signature));
        }
    alerts.unread = std::move(replaced);
    alerts.unstored = true;
    Q_EMIT unreadChanged(configId);
}

// Called with the system's turn held, so nothing changes its lists while the commit is on its way.
QCoro::Task<> AlertTracking::commit(QString configId) {
    const QPointer<AlertTracking> self(this);
    const auto found = m_systems.constFind(configId);
    if (found == m_systems.constEnd()) co_return;
    const std::shared_ptr<SystemAlerts> alerts = *found;
    if (alerts->storedUnknown) {
        const bool read = co_await readStored(configId, alerts);
        if (!self) co_return;
        if (!read) {
            const StoreWriteResult unreadable = StoreWriteResult::failed(
                StoreFailure::unreadable, QStringLiteral("the stored lists cannot be read"));
            noteCommit(configId, unreadable);
            co_return;
        }
    }
    if (!alerts->unstored && alerts->history.isEmpty()) co_return;
    // The list's text is made away from the interface thread: it grows with every unread alert.
    const UnreadAlertList unread = alerts->unread.entries();
    const AlertSignatureSet seen = alerts->seen;
    const auto makeTexts = [unread, seen] {
        return CommitTexts{unread.isEmpty() ? std::nullopt : std::optional<QString>(unreadListText(unread)),
                           signatureSetText(seen)};
    };
    CommitTexts made;
    if (unread.size() <= kEncodedHere) {
        made = makeTexts();
    } else {
        QFuture<CommitTexts> making = QtConcurrent::run(&listWorkers(), makeTexts);
        made = co_await making;
        if (!self) co_return;
    }
    StoreBatch batch;
    // The unread list first: a reader of the file never finds a seen alert missing from it.
    if (made.unread)
        batch.set(store_keys::unreadAlertsKey(configId), std::move(*made.unread));
    else
        batch.remove(store_keys::unreadAlertsKey(configId));
    batch.set(store_keys::alertStateKey(configId), std::move(made.seen));
    batch.rows = alerts->history;
    const StoreWriteResult result = co_await m_preferences.commit(std::move(batch));
    if (!self) co_return;
    if (result.ok()) {
        alerts->unstored = false;
        alerts->history.clear();
    }
    noteCommit(configId, result);
}

void AlertTracking::noteCommit(const QString &configId, const StoreWriteResult &result) {
    if (result.ok())
        m_kept.remove(configId);
    else
        m_kept.insert(configId, result.failure);
    const StoreFailure before = m_storeFailure;
    if (m_kept.isEmpty()) {
        m_storeFailure = StoreFailure::none;
        m_nextRetry = std::chrono::milliseconds(0);
        m_retryTimer.stop();
    } else {
        m_storeFailure = result.ok() ? m_kept.constBegin().value() : result.failure;
        scheduleRetry();
    }
    if (m_storeFailure != before) Q_EMIT storeFailureChanged();
}

void AlertTracking::scheduleRetry() {
    if (m_retryTimer.isActive()) return;
    m_nextRetry = m_nextRetry.count() == 0 ? m_durations.alertStoreRetryFirst
                                           : std::min(m_nextRetry * 2, m_durations.alertStoreRetryLongest);
    m_retryTimer.start(m_nextRetry);
}

QCoro::Task<> AlertTracking::retryKeptCommits() {
    const QPointer<AlertTracking> self(this);
    const QStringList ids = m_kept.keys();
    for (const QString &id : ids) {
        const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(id);
        if (!self) co_return;
        if (!m_kept.contains(id)) continue; // landed meanwhile with a newer change
        co_await commit(id);
        if (!self) co_return;
    }
}

QCoro::Task<AlertSignatureSet> AlertTracking::loadPreviousAlertSet(QString configId) {
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(configId);
    const std::shared_ptr<SystemAlerts> alerts = co_await systemAlerts(configId);
    // A copy by name: GCC 12 moves from a member named in co_return, emptying the list kept here.
    AlertSignatureSet seen = alerts->seen;
    co_return seen;
}

QCoro::Task<> AlertTracking::saveCurrentAlertSet(QString configId, AlertSignatureSet signatures) {
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(configId);
    const std::shared_ptr<SystemAlerts> alerts = co_await systemAlerts(configId);
    // Committing the same set again changes nothing but costs a store write every cycle.
    if (alerts->seen == signatures && !alerts->unstored) co_return;
    alerts->seen = std::move(signatures);
    alerts->unstored = true;
    co_await commit(configId);
}

QCoro::Task<int> AlertTracking::notifyOnlyNewAlertsForConfig(Configuration config, AlertPollResult result,
                                                             std::function<bool()> stillWanted) {
    const auto wanted = [&stillWanted] { return !stillWanted || stillWanted(); };
    const QString configId = config.id();
    // Held from reading the previous set to committing the current one, so that two polls of the
    // same system (foreground and background) cannot both take the same alerts as new.
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(configId);
    if (!wanted()) co_return 0;
    const std::shared_ptr<SystemAlerts> alerts = co_await systemAlerts(configId);
    if (!wanted()) co_return 0;

    QStringList signatures;
    signatures.reserve(qsizetype(result.alerts.size()));
    AlertSignatureSet current;
    QSet<QString> inCurrent;
    for (const AlertObject &alert : result.alerts) {
        signatures.append(alertSignature(alert));
        if (!inCurrent.contains(signatures.constLast())) {
            inCurrent.insert(signatures.constLast());
            current.append(signatures.constLast());
        }
    }

    const QSet<QString> previous(alerts->seen.cbegin(), alerts->seen.cend());
    AlertList newAlerts;
    for (std::size_t i = 0; i < result.alerts.size(); ++i) {
        if (!previous.contains(signatures[qsizetype(i)])) newAlerts.push_back(result.alerts[i]);
    }

    // Shown before the commit: a kill in between shows the alert again after the restart, and
    // the unread list still holds it once.
    if (!newAlerts.empty()) {
        const bool heldBack = m_notifications.alertsHeldBack(config.id());
        co_await m_notifications.showAlertNotification(config, newAlerts);
        const std::optional<qint64> notifiedAt =
            heldBack ? std::nullopt : std::optional<qint64>(m_clock().toMSecsSinceEpoch());
        if (!wanted()) co_return 0;
        appendEntries(*alerts, config, newAlerts);
        if (m_history) historyRows(*alerts, config, newAlerts, notifiedAt);
    }
    if (alerts->seen != current) {
        alerts->seen = std::move(current);
        alerts->unstored = true;
    }
    co_await commit(configId);
    co_return int(newAlerts.size());
}

QCoro::Task<UnreadAlertList> AlertTracking::loadUnreadAlerts(QString configId) {
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(configId);
    const std::shared_ptr<SystemAlerts> alerts = co_await systemAlerts(configId);
    // A copy by name: GCC 12 moves from a member named in co_return, emptying the list kept here.
    UnreadAlertList unread = alerts->unread.entries();
    co_return unread;
}

QCoro::Task<UnreadAlerts> AlertTracking::loadUnreadSignatures(QString configId) {
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(configId);
    const std::shared_ptr<SystemAlerts> alerts = co_await systemAlerts(configId);
    UnreadAlerts unread = alerts->unread;
    co_return unread;
}

std::optional<UnreadAlerts> AlertTracking::unreadSignaturesNow(const QString &configId) const {
    const auto found = m_systems.constFind(configId);
    if (found == m_systems.constEnd() || !(*found)->loaded) return std::nullopt;
    return (*found)->unread;
}

std::optional<AlertSignatureSet> AlertTracking::seenSignaturesNow(const QString &configId) const {
    const auto found = m_systems.constFind(configId);
    if (found == m_systems.constEnd() || !(*found)->loaded) return std::nullopt;
    return (*found)->seen;
}

QCoro::Task<> AlertTracking::saveUnreadAlerts(QString configId, UnreadAlertList entries) {
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(configId);
    const std::shared_ptr<SystemAlerts> alerts = co_await systemAlerts(configId);
    replaceUnread(configId, *alerts, std::move(entries));
    co_await commit(configId);
}

QCoro::Task<> AlertTracking::appendUnreadAlerts(Configuration config, AlertList alerts) {
    if (alerts.empty()) co_return;
    const QString configId = config.id();
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(configId);
    const std::shared_ptr<SystemAlerts> system = co_await systemAlerts(configId);
    appendEntries(*system, config, alerts);
    co_await commit(configId);
}

QCoro::Task<> AlertTracking::removeUnreadAlerts(QString configId, AlertSignatureSet signatures) {
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(configId);
    const std::shared_ptr<SystemAlerts> alerts = co_await systemAlerts(configId);
    const QSet<QString> read(signatures.cbegin(), signatures.cend());
    UnreadAlertList kept;
    for (const AlertObject &entry : alerts->unread.entries()) {
        if (!read.contains(alertSignature(entry))) kept.append(entry);
    }
    if (alerts->storedUnknown)
        for (const QString &signature : read) alerts->removedWhileUnknown.insert(signature);
    replaceUnread(configId, *alerts, std::move(kept));
    if (m_history) {
        // Marked read in the same commit as the list the alerts leave.
        const qint64 readAt = m_clock().toMSecsSinceEpoch();
        for (const QString &signature : read)
            alerts->history.append(StoreBatch::Row{QString::fromLatin1(alert_history_schema::reads),
                                                   {{QStringLiteral("system_id"), configId},
                                                    {QStringLiteral("signature"), signature},
                                                    {QStringLiteral("read_at"), readAt}}});
    }
    co_await commit(configId);
}

// A system already read is counted from memory at once: waiting for its turn would wait for a
// commit that a locked store may hold for seconds, while the alerts are notified already.
QCoro::Task<qint64> AlertTracking::getUnreadAlertsCountForConfigs(ConfigurationList configs) {
    qint64 count = 0;
    for (const Configuration &config : configs) {
        if (!config.enableAlertNotifications()) continue;
        const QString configId = config.id();
        const auto found = m_systems.constFind(configId);
        if (found != m_systems.constEnd() && (*found)->loaded) {
            count += (*found)->unread.size();
            continue;
        }
        const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(configId);
        const std::shared_ptr<SystemAlerts> alerts = co_await systemAlerts(configId);
        count += alerts->unread.size();
    }
    co_return count;
}

UnreadAlertList AlertTracking::unreadAlertsNow(const QString &configId) const {
    const auto found = m_systems.constFind(configId);
    if (found == m_systems.constEnd() || !(*found)->loaded) return {};
    return (*found)->unread.entries();
}

QCoro::Task<> AlertTracking::clearStoredAlertData(QString configId) {
    const QPointer<AlertTracking> self(this);
    // Waits for sequences under way, so that none of them writes back what is being cleared.
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(configId);
    if (!self) co_return;
    const bool hadUnread = m_systems.contains(configId) && !m_systems.value(configId)->unread.isEmpty();
    m_systems.remove(configId);
    if (hadUnread) Q_EMIT unreadChanged(configId);
    StoreBatch batch;
    batch.remove(store_keys::unreadAlertsKey(configId)).remove(store_keys::alertStateKey(configId));
    // A removal that did not land is not kept (the store has logged it): the next start finds the
    // old lists of a system that no longer exists, and nothing reads them.
    co_await m_preferences.commit(std::move(batch));
    if (!self) co_return;
    if (m_kept.contains(configId)) noteCommit(configId, StoreWriteResult{});
}

} // namespace nubrela
