#pragma once

// Cutting connections that cpp-httplib owns. The library gives handlers no socket, so the
// server-side socket is found by its addresses; its descriptor is then pointed at /dev/null, so
// the library's later writes and its close touch nothing while the real socket is gone.

#include <string>

namespace nubrela::sim {

// The descriptor of this process's connected TCP socket with that local port and that peer, or -1.
int findConnectionSocket(int localPort, const std::string &peerAddress, int peerPort);

// Closes the connection behind descriptor fd now: with a reset (RST, nothing answered) or with an
// orderly end (FIN). fd itself stays open (on /dev/null) for its owner to close.
void abortConnection(int fd, bool reset);

// Ends (shutdown, both directions) every accepted connection of this process on that local port,
// so that threads waiting on them wake up.
void shutdownConnectionsOnPort(int localPort);

// A write to a closed peer must give an error, not kill the process (OpenSSL writes with write()).
void ignoreBrokenPipes();

} // namespace nubrela::sim
