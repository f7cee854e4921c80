#include "tls_session_marks.h"

#include <cstdint>

namespace nubrela::sim {
namespace {

// TLS 1.3 offers a session in the pre-shared key extension, TLS 1.2 in a non-empty ticket
// extension; the legacy session id is random in every TLS 1.3 hello and says nothing.
constexpr unsigned int kPreSharedKeyExtension = 41;
constexpr unsigned int kSessionTicketExtension = 35;

int offeredMarkIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

int noteHello(SSL *connection, int *, void *) {
    const unsigned char *data = nullptr;
    std::size_t length = 0;
    const bool offered =
        SSL_client_hello_get0_ext(connection, kPreSharedKeyExtension, &data, &length) == 1 ||
        (SSL_client_hello_get0_ext(connection, kSessionTicketExtension, &data, &length) == 1 && length > 0);
    // The mark is a flag stored in OpenSSL's pointer slot, never read as an address.
    SSL_set_ex_data(
        connection, offeredMarkIndex(),
        reinterpret_cast<void *>(std::uintptr_t(offered ? 1 : 0))); // NOLINT(performance-no-int-to-ptr)
    return SSL_CLIENT_HELLO_SUCCESS;
}

} // namespace

void noteOfferedSessions(SSL_CTX *context) {
    SSL_CTX_set_client_hello_cb(context, noteHello, nullptr);
}

bool sessionWasOffered(const SSL *connection) {
    return SSL_get_ex_data(connection, offeredMarkIndex()) != nullptr;
}

} // namespace nubrela::sim
