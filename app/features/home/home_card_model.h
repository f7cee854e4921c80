#pragma once

#include "app/models/config_monitor_status.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>

namespace nubrela {

// What one card on the home screen is drawn from.
struct HomeCard {
    QString configId;
    QString name;
    QString address; // url ":" port
    ConfigMonitorStatus status = ConfigMonitorStatus::unknown;
    bool monitoringEnabled = false;
    bool alertNotificationsEnabled = false;
    int unreadAlertsCount = 0;
    bool muted = false;
    QString muteText{};     // until when, in words; empty when not muted
    QString statusReason{}; // why the status is what it is, in words; empty when there is nothing to say

    bool operator==(const HomeCard &) const = default;
};

// The home screen's cards, in the store's order. A redraw changes rows in place and inserts or
// removes only the cards that came or went, so the other cards (and their blink) stay as they are.
class HomeCardModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ConfigIdRole = Qt::UserRole + 1,
        NameRole,
        AddressRole,
        StatusIndexRole,
        MonitoringEnabledRole,
        AlertNotificationsEnabledRole,
        UnreadAlertsCountRole,
        MutedRole,
        MuteTextRole,
        StatusReasonRole,
    };

    explicit HomeCardModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_cards.size()); }
    const QList<HomeCard> &cards() const { return m_cards; }

    // One redraw to the given cards.
    void update(const QList<HomeCard> &cards);

Q_SIGNALS:
    void countChanged();

private:
    bool updateByWalking(const QList<HomeCard> &cards);

    QList<HomeCard> m_cards;
};

} // namespace nubrela
