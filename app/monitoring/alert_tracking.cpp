#include "app/monitoring/alert_tracking.h"

#include "app/models/clock.h"
#include "app/models/json_text.h"
#include "app/monitoring/alert_notifications.h"
#include "app/platform/alert_history.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"

#include <QSet>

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
        text += entries[i].dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    text += ']';
    return QString::fromStdString(text);
}

UnreadAlertList decodeUnreadList(const QString &text) {
    const std::optional<Json> decoded = parseJson(text);
    if (!decoded || !decoded->is_array()) return {};
    UnreadAlertList entries;
    entries.reserve(qsizetype(decoded->size()));
    for (const Json &element : *decoded) {
        if (!element.is_object()) return {};
        entries.append(element);
    }
    return entries;
}

} // namespace

AlertTracking::AlertTracking(PreferencesStore &preferences, AlertNotifications &notifications)
    : m_preferences(preferences)
    , m_notifications(notifications) {}

void AlertTracking::setHistory(AlertHistory *history, std::function<QDateTime()> clock) {
    m_history = history;
    m_clock = clock ? std::move(clock) : systemClock();
}

// Alongside the unread list, so the history holds what the list was given. An alert recorded
// before a restart and seen as new again after it stays one row: the history keeps one per
// system and signature.
void AlertTracking::recordInHistory(const Configuration &config, const AlertList &alerts,
                                    std::optional<qint64> notifiedAt) {
    if (!m_history || alerts.empty()) return;
    const qint64 receivedAt = m_clock().toMSecsSinceEpoch();
    QList<AlertHistoryRecord> records;
    records.reserve(qsizetype(alerts.size()));
    for (const AlertObject &alert : alerts) {
        records.append(AlertHistoryRecord{
            .systemId = config.id(),
            .systemName = config.name(),
            .membersJson = QString::fromStdString(alert.dump(-1, ' ', false, Json::error_handler_t::replace)),
            .signature = alertSignature(alert),
            .receivedAt = receivedAt,
            .notifiedAt = notifiedAt,
        });
    }
    // Not waited for: the history's writes keep their order on its thread, and one that fails costs
    // the operator the record, not the alert.
    m_history->record(std::move(records));
}

AlertSignatureSet AlertTracking::readSignatureSet(const QString &key) const {
    const std::optional<QString> text = m_preferences.readText(key);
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

UnreadAlertList AlertTracking::readUnread(const QString &key) {
    const std::optional<QString> text = m_preferences.readText(key);
    if (!text || text->isEmpty()) {
        m_unreadCache.remove(key);
        return {};
    }
    const auto cached = m_unreadCache.constFind(key);
    if (cached != m_unreadCache.constEnd() && cached->text == *text) return cached->entries;
    UnreadAlertList entries = decodeUnreadList(*text);
    m_unreadCache.insert(key, CachedUnread{*text, entries});
    return entries;
}

QCoro::Task<> AlertTracking::writeUnread(QString key, UnreadAlertList entries) {
    if (entries.isEmpty()) {
        m_unreadCache.remove(key);
        co_await m_preferences.remove(key);
        co_return;
    }
    QString text = unreadListText(entries);
    // The cache follows only what reached the store; a failed write leaves the old text there,
    // and the cache is checked against that text on the next read anyway.
    const bool written = co_await m_preferences.writeText(key, text);
    if (written) m_unreadCache.insert(key, CachedUnread{text, entries});
}

QCoro::Task<AlertSignatureSet> AlertTracking::loadPreviousAlertSet(QString configId) {
    co_return readSignatureSet(store_keys::alertStateKey(configId));
}

QCoro::Task<> AlertTracking::saveCurrentAlertSet(QString configId, AlertSignatureSet signatures) {
    const QString key = store_keys::alertStateKey(configId);
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(key);
    const QString text = signatureSetText(signatures);
    // Rewriting the same text changes nothing but costs a store write every cycle for every system.
    if (m_preferences.readText(key) == text) co_return;
    co_await m_preferences.writeText(key, text);
}

QCoro::Task<int> AlertTracking::notifyOnlyNewAlertsForConfig(Configuration config, AlertPollResult result,
                                                             std::function<bool()> stillWanted) {
    const auto wanted = [&stillWanted] { return !stillWanted || stillWanted(); };
    const QString stateKey = store_keys::alertStateKey(config.id());
    // Held from reading the previous set to storing the current one, so that two polls of the
    // same system (foreground and background) cannot both take the same alerts as new.
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(stateKey);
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

    const AlertSignatureSet previousList = readSignatureSet(stateKey);
    const QSet<QString> previous(previousList.cbegin(), previousList.cend());
    AlertList newAlerts;
    for (std::size_t i = 0; i < result.alerts.size(); ++i) {
        if (!previous.contains(signatures[qsizetype(i)])) newAlerts.push_back(result.alerts[i]);
    }

    if (!newAlerts.empty()) {
        const bool heldBack = m_notifications.alertsHeldBack(config.id());
        co_await m_notifications.showAlertNotification(config, newAlerts);
        const std::optional<qint64> notifiedAt =
            heldBack ? std::nullopt : std::optional<qint64>(m_clock().toMSecsSinceEpoch());
        if (!wanted()) co_return 0;
        co_await appendUnreadAlerts(config, newAlerts);
        if (!wanted()) co_return 0;
        recordInHistory(config, newAlerts, notifiedAt);
    }

    const QString text = signatureSetText(current);
    if (m_preferences.readText(stateKey) != text) co_await m_preferences.writeText(stateKey, text);
    co_return int(newAlerts.size());
}

QCoro::Task<UnreadAlertList> AlertTracking::loadUnreadAlerts(QString configId) {
    co_return readUnread(store_keys::unreadAlertsKey(configId));
}

QCoro::Task<> AlertTracking::saveUnreadAlerts(QString configId, UnreadAlertList entries) {
    const QString key = store_keys::unreadAlertsKey(configId);
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(key);
    co_await writeUnread(key, std::move(entries));
}

QCoro::Task<> AlertTracking::appendUnreadAlerts(Configuration config, AlertList alerts) {
    if (alerts.empty()) co_return;
    const QString key = store_keys::unreadAlertsKey(config.id());
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(key);
    UnreadAlertList stored = readUnread(key);
    stored.reserve(stored.size() + qsizetype(alerts.size()));
    for (const AlertObject &alert : alerts) stored.append(unreadEntryFor(config.id(), config.name(), alert));
    co_await writeUnread(key, std::move(stored));
}

QCoro::Task<> AlertTracking::removeUnreadAlerts(QString configId, AlertSignatureSet signatures) {
    const QString key = store_keys::unreadAlertsKey(configId);
    const KeyedSerializer::Turn turn = co_await m_sequences.turnFor(key);
    const QSet<QString> read(signatures.cbegin(), signatures.cend());
    UnreadAlertList kept;
    for (const AlertObject &entry : readUnread(key)) {
        if (!read.contains(alertSignature(entry))) kept.append(entry);
    }
    co_await writeUnread(key, std::move(kept));
    if (m_history) m_history->markRead(configId, signatures, m_clock().toMSecsSinceEpoch());
}

QCoro::Task<qint64> AlertTracking::getUnreadAlertsCountForConfigs(ConfigurationList configs) {
    qint64 count = 0;
    for (const Configuration &config : configs) {
        if (config.enableAlertNotifications())
            count += readUnread(store_keys::unreadAlertsKey(config.id())).size();
    }
    co_return count;
}

QCoro::Task<> AlertTracking::clearStoredAlertData(QString configId) {
    const QString stateKey = store_keys::alertStateKey(configId);
    const QString unreadKey = store_keys::unreadAlertsKey(configId);
    // Waits for sequences under way, so that none of them writes back what is being cleared.
    const KeyedSerializer::Turn stateTurn = co_await m_sequences.turnFor(stateKey);
    const KeyedSerializer::Turn unreadTurn = co_await m_sequences.turnFor(unreadKey);
    co_await m_preferences.remove(stateKey);
    m_unreadCache.remove(unreadKey);
    co_await m_preferences.remove(unreadKey);
}

} // namespace nubrela
