#pragma once

#include <QString>

#include <chrono>

namespace nubrela {

// Where a control room's broker is and how this program logs in to it. The password is held here
// only while connecting; it is read from the secure store (desk) or the credential file (watcher).
struct BrokerSettings {
    QString host;
    int port = 8883;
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
};

} // namespace nubrela
