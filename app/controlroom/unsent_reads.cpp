#include "app/controlroom/unsent_reads.h"

#include "app/controlroom/room_sets.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"

namespace nubrela {

UnsentReads::UnsentReads(PreferencesStore &preferences)
    : m_preferences(preferences) {}

AlertSignatureSet &UnsentReads::of(const QString &unitId) {
    auto found = m_unsent.find(unitId);
    if (found == m_unsent.end()) {
        const std::optional<QString> stored = m_preferences.readText(store_keys::roomUnsentReadsKey(unitId));
        found = m_unsent.insert(unitId, room_sets::fromText(stored.value_or(QString())));
    }
    return *found;
}

void UnsentReads::store(const QString &unitId) {
    const AlertSignatureSet &set = of(unitId);
    const QString key = store_keys::roomUnsentReadsKey(unitId);
    // A store that fails keeps the reads in memory: they still go out while the desk runs.
    if (set.isEmpty())
        m_preferences.remove(key);
    else
        m_preferences.writeText(key, room_sets::text(set));
}

void UnsentReads::add(const QString &unitId, const AlertSignatureSet &signatures) {
    if (room_sets::merge(of(unitId), signatures)) store(unitId);
}

void UnsentReads::sent(int messageId, const QString &unitId, const AlertSignatureSet &signatures) {
    m_inFlight.insert(messageId, Report{unitId, signatures});
}

void UnsentReads::acknowledged(int messageId) {
    const auto report = m_inFlight.constFind(messageId);
    if (report == m_inFlight.constEnd()) return;
    const Report taken = *report;
    m_inFlight.erase(report);
    AlertSignatureSet &unsent = of(taken.unitId);
    const QSet<QString> gone(taken.signatures.cbegin(), taken.signatures.cend());
    const qsizetype before = unsent.size();
    unsent.removeIf([&gone](const QString &signature) { return gone.contains(signature); });
    if (unsent.size() != before) store(taken.unitId);
}

QHash<QString, AlertSignatureSet> UnsentReads::pending(const QStringList &unitIds) {
    QHash<QString, AlertSignatureSet> result;
    for (const QString &unitId : unitIds) {
        const AlertSignatureSet &unsent = of(unitId);
        if (!unsent.isEmpty()) result.insert(unitId, unsent);
    }
    return result;
}

} // namespace nubrela
