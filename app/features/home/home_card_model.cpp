/*
 * Holds the home screen's cards as a flat list model and brings it to a new list with as few row
 * changes as it can. update first tries updateByWalking, which signals single rows, and falls back
 * to a full reset when cards changed their order. Both ways leave m_cards equal to the list given.
 */
#include "app/features/home/home_card_model.h"

#include <QHash>

namespace nubrela {

HomeCardModel::HomeCardModel(QObject *parent)
    : QAbstractListModel(parent) {}

int HomeCardModel::rowCount(const QModelIndex &parent) const {
    // A valid parent is a card, and cards have no children in a flat list.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant HomeCardModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_cards.size()) return {};
    const HomeCard &card = m_cards.at(index.row());
    switch (role) {
    case ConfigIdRole: return card.configId;
    case Qt::DisplayRole:
    case NameRole: return card.name;
    case AddressRole: return card.address;
    // Sent as a plain number, which the views can compare with the registered status names.
    case StatusIndexRole: return int(card.status);
    case MonitoringEnabledRole: return card.monitoringEnabled;
    case AlertNotificationsEnabledRole: return card.alertNotificationsEnabled;
    case UnreadAlertsCountRole: return card.unreadAlertsCount;
    case MutedRole: return card.muted;
    case MuteTextRole: return card.muteText;
    case StatusReasonRole: return card.statusReason;
    default: return {};
    }
}

QHash<int, QByteArray> HomeCardModel::roleNames() const {
    return {{ConfigIdRole, "configId"},
            {NameRole, "name"},
            {AddressRole, "address"},
            {StatusIndexRole, "statusIndex"},
            {MonitoringEnabledRole, "monitoringEnabled"},
            {AlertNotificationsEnabledRole, "alertNotificationsEnabled"},
            {UnreadAlertsCountRole, "unreadAlertsCount"},
            {MutedRole, "muted"},
            {MuteTextRole, "muteText"},
            {StatusReasonRole, "statusReason"}};
}

void HomeCardModel::update(const QList<HomeCard> &cards) {
    // Taken before any change, so that countChanged is emitted once per update and only when the
    // total differs.
    const int before = count();
    if (!updateByWalking(cards)) {
        beginResetModel();
        m_cards = cards;
        endResetModel();
    }
    if (count() != before) Q_EMIT countChanged();
}

// Walks the old and the new cards side by side: a card whose id is still to come stays (and is
// changed in place), one that is gone is removed, a new one is inserted. Only a reordering makes
// it give up, and then the caller resets the whole list.
bool HomeCardModel::updateByWalking(const QList<HomeCard> &cards) {
    // These count how often each id is still ahead in either list; counts rather than sets keep
    // repeated ids right.
    QHash<QString, int> remainingNew;
    for (const HomeCard &card : cards) ++remainingNew[card.configId];
    QHash<QString, int> remainingOld;
    for (const HomeCard &card : m_cards) ++remainingOld[card.configId];

    // A dry run first, so the model is never left half changed.
    {
        // Works on copies, because the second pass must start again from the full counts.
        QHash<QString, int> oldLeft = remainingOld, newLeft = remainingNew;
        qsizetype i = 0, j = 0;
        while (i < m_cards.size() || j < cards.size()) {
            if (i < m_cards.size() && j < cards.size() && m_cards[i].configId == cards[j].configId) {
                --oldLeft[m_cards[i].configId];
                --newLeft[cards[j].configId];
                ++i;
                ++j;
            } else if (i < m_cards.size() && newLeft.value(m_cards[i].configId) == 0) {
                --oldLeft[m_cards[i].configId];
                ++i;
            } else if (j < cards.size() && oldLeft.value(cards[j].configId) == 0) {
                --newLeft[cards[j].configId];
                ++j;
            } else {
                // Both ids still occur in the other list, so the order changed: from A, B to B, A,
                // the first step already ends here.
                return false;
            }
        }
    }

    // Takes the same decisions as the dry run, now on the live list. From A, B, C to A, C, D it
    // keeps A, removes B, keeps C and inserts D.
    int row = 0;
    qsizetype j = 0;
    while (row < m_cards.size() || j < cards.size()) {
        if (row < m_cards.size() && j < cards.size() && m_cards[row].configId == cards[j].configId) {
            --remainingOld[m_cards[row].configId];
            --remainingNew[cards[j].configId];
            // An unchanged card sends no signal, so its delegate is left alone.
            if (!(m_cards[row] == cards[j])) {
                m_cards[row] = cards[j];
                const QModelIndex changed = index(row);
                Q_EMIT dataChanged(changed, changed);
            }
            ++row;
            ++j;
        } else if (row < m_cards.size() && remainingNew.value(m_cards[row].configId) == 0) {
            --remainingOld[m_cards[row].configId];
            // The list may change only between the begin and end calls, as views rely on them to
            // follow the rows. row stays put, since the next card moves into its place.
            beginRemoveRows({}, row, row);
            m_cards.removeAt(row);
            endRemoveRows();
        } else {
            // Needs no test of its own: the dry run has shown that a card neither matched nor
            // removed is a new one.
            --remainingNew[cards[j].configId];
            beginInsertRows({}, row, row);
            m_cards.insert(row, cards[j]);
            endInsertRows();
            ++row;
            ++j;
        }
    }
    return true;
}

} // namespace nubrela
