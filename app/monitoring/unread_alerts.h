#pragma once

#include "app/monitoring/alert_signature.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace nubrela {

// A system's unread entries and what tells whether an alert is among them. The signatures are
// not kept as texts, which would cost as much again as the entries: only a hash of each and the
// entry's place, a match confirmed against the entry's own signature, so two alerts are the same
// exactly when their signatures are equal, as everywhere else.
//
// A copy shares the entries and the index and is not changed by later changes of the original;
// copies stay on one thread.
class UnreadAlerts {
public:
    UnreadAlerts() = default;
    explicit UnreadAlerts(UnreadAlertList entries) { assign(std::move(entries)); }

    const UnreadAlertList &entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    bool contains(const QString &signature) const;
    // Every distinct signature, worked out again from the entries.
    QSet<QString> signatures() const;

    void assign(UnreadAlertList entries);
    // Entries whose signatures are not among these yet; `signatures` holds one for each entry.
    void append(const QList<AlertObject> &entries, const QStringList &signatures);

private:
    struct Slot {
        quint32 place = 0; // the entry's index + 1; 0: an empty slot
        quint32 hash = 0;
    };
    using Slots = std::vector<Slot>;

    static quint32 hashOf(const QString &signature);
    Slots &writableSlots();
    void index(qsizetype place, quint32 hash);
    void grow();

    UnreadAlertList m_entries;
    std::shared_ptr<Slots> m_slots; // a power of two of them, at most half taken
    qsizetype m_indexed = 0;
};

} // namespace nubrela
