#pragma once

#include "app/service/connect_race.h"

#include <QUrl>

#include <QCoroTask>

#include <chrono>

class QAbstractSocket;

namespace nubrela {

// One TCP connection opened to a unit before its request is known, for the next exchange with the
// same scheme, host and port to take instead of connecting: an open that is likely (the pointer
// resting on a card) then costs the status check one round trip instead of two. Only the
// connection is made ahead: no byte is sent on it, and for https the handshake, with the
// certificate's decision, is the taking exchange's own. At most one is held, on the network
// thread that opened it; it goes when its lifetime ends untaken, or when another is opened.
namespace connection_ahead {

// Connects to url's host and port on a network thread and holds the connection for lifetime; a
// connection already held for another address goes. Ends once connected, or failed, or after
// lifetime without a connection; true when one is held.
QCoro::Task<bool> open(QUrl url, std::chrono::milliseconds attemptDelay, std::chrono::milliseconds lifetime,
                       HostAddressBook known = {});

// The connection held for url's scheme, host and port, moved to the calling thread and without a
// parent; null when none is held for it. Handed out once.
QAbstractSocket *take(const QUrl &url);

} // namespace connection_ahead

} // namespace nubrela
