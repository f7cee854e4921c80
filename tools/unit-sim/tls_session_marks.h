#pragma once

// Whether a client came back with an earlier TLS session, seen from the server's side, so that
// tests can tell a resumed connection from a full handshake and see where a session was offered.

#include <openssl/ssl.h>

namespace nubrela::sim {

// Has every later connection of the context note whether its client hello offered a session.
void noteOfferedSessions(SSL_CTX *context);
bool sessionWasOffered(const SSL *connection);

} // namespace nubrela::sim
