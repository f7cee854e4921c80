#pragma once

#include "app/models/durations.h"

#include <QList>
#include <QString>

#include <chrono>

namespace nubrela {

struct BrokerAddress {
    QString host;
    int port = 8883;
    friend bool operator==(const BrokerAddress &, const BrokerAddress &) = default;
};

// Where a control room's broker is and how this program logs in to it. The password is held here
// only while connecting; it is read from the secure store (desk) or the credential file (watcher).
struct BrokerSettings {
    QString host;
    int port = 8883;
    // Further brokers of the same room (joined by the brokers' own bridge), tried in order after
    // the first whenever a connection is made again.
    QList<BrokerAddress> moreBrokers;
    bool tls = true;
    // A CA bundle for brokers with a private certificate authority; empty: the system's CAs.
    QString caFile;
    QString user;
    QString password;
    QString room;
    // Stable per program and profile: the broker keeps this client's session (subscriptions and
    // QoS 1 messages while it is away) under it.
    QString clientId;
    // The broker declares a silent client gone after 1.5 times this.
    std::chrono::seconds keepAlive{10};
    std::chrono::milliseconds reconnectFirst = Durations::product().roomReconnectFirst;
    std::chrono::milliseconds reconnectLongest = Durations::product().roomReconnectLongest;

    QList<BrokerAddress> addresses() const { return QList<BrokerAddress>{{host, port}} + moreBrokers; }
};

} // namespace nubrela
