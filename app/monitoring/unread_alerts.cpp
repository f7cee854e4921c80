/*
 * Keeps unread entries together with a hash table that tells whether a signature is among them.
 * Assigning and appending put entries in the list and pass each place with its signature's hash to
 * index, which grows or unshares the table before writing to it. A lookup walks the same probe
 * sequence and settles a match by working out the entry's signature again. Copies share one table
 * until one of them writes.
 */
#include "app/monitoring/unread_alerts.h"

#include <QHashFunctions>

namespace nubrela {

quint32 UnreadAlerts::hashOf(const QString &signature) {
    const std::size_t hash = qHash(signature, 0);
    // Folds the upper half of a 64-bit hash into the lower one. Different signatures may end up
    // with the same value, which is why contains compares the texts too.
    return quint32(hash ^ (quint64(hash) >> 32));
}

bool UnreadAlerts::contains(const QString &signature) const {
    if (!m_slots) return false;
    const Slots &slots = *m_slots;
    const quint32 hash = hashOf(signature);
    const std::size_t mask = slots.size() - 1;
    // At least half the slots are empty, so the walk always ends; slots are never emptied singly,
    // so an empty one proves absence.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = slots[i];
        if (slot.place == 0) return false;
        if (slot.hash == hash && qsizetype(slot.place) <= m_entries.size() &&
            alertSignature(m_entries[qsizetype(slot.place) - 1]) == signature)
            return true;
    }
}

QSet<QString> UnreadAlerts::signatures() const {
    QSet<QString> all;
    all.reserve(m_entries.size());
    for (const AlertObject &entry : m_entries) all.insert(alertSignature(entry));
    return all;
}

void UnreadAlerts::assign(UnreadAlertList entries) {
    m_entries = std::move(entries);
    m_slots.reset();
    m_indexed = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QString signature = alertSignature(m_entries[i]);
        // A stored list may hold one alert twice: the first is the one found.
        if (!contains(signature)) index(i, hashOf(signature));
    }
}

void UnreadAlerts::append(const QList<AlertObject> &entries, const QStringList &signatures) {
    Q_ASSERT(entries.size() == signatures.size());
    m_entries.reserve(m_entries.size() + entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        m_entries.append(entries[i]);
        index(m_entries.size() - 1, hashOf(signatures[i]));
    }
}

// A copy given out keeps the index it was given.
UnreadAlerts::Slots &UnreadAlerts::writableSlots() {
    if (!m_slots)
        m_slots = std::make_shared<Slots>(16);
    else if (m_slots.use_count() > 1)
        m_slots = std::make_shared<Slots>(*m_slots);
    return *m_slots;
}

void UnreadAlerts::index(qsizetype place, quint32 hash) {
    // With 16 slots, the ninth entry gives 18 > 16 and doubles the table to 32 first.
    if (!m_slots || std::size_t(m_indexed + 1) * 2 > m_slots->size()) grow();
    Slots &slots = writableSlots();
    const std::size_t mask = slots.size() - 1;
    std::size_t i = hash & mask;
    while (slots[i].place != 0) i = (i + 1) & mask;
    slots[i] = Slot{quint32(place + 1), hash};
    ++m_indexed;
}

void UnreadAlerts::grow() {
    const std::shared_ptr<const Slots> old = m_slots;
    auto grown = std::make_shared<Slots>(old ? old->size() * 2 : 16);
    const std::size_t mask = grown->size() - 1;
    // The stored hashes are enough to place the slots anew, without working out any signature.
    for (const Slot &slot : old ? *old : Slots()) {
        if (slot.place == 0) continue;
        std::size_t i = slot.hash & mask;
        while ((*grown)[i].place != 0) i = (i + 1) & mask;
        (*grown)[i] = slot;
    }
    m_slots = std::move(grown);
}

} // namespace nubrela
