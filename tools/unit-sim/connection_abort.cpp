/*
 * Ends TCP connections of this process from outside the code that owns them, working on raw
 * descriptors. findConnectionSocket scans the process's open sockets for one with the given local
 * port and peer, and abortConnection accepts the descriptor it returns, including -1 for not
 * found. shutdownConnectionsOnPort uses the same scan for the connections on one port.
 * ignoreBrokenPipes keeps a write to a closed connection from killing the process through SIGPIPE.
 */
#include "connection_abort.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not in <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace nubrela::sim {
namespace {

struct Endpoint {
    std::string address;
    int port = -1;
};

std::optional<Endpoint> endpointOf(const sockaddr_storage &storage) {
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(storage);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        return Endpoint{text, ntohs(in.sin_port)};
    }
    if (storage.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(storage);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        return Endpoint{text, ntohs(in6.sin6_port)};
    }
    return std::nullopt;
}

std::optional<Endpoint> localEndpoint(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0) return std::nullopt;
    return endpointOf(storage);
}

std::optional<Endpoint> peerEndpoint(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0) return std::nullopt;
    return endpointOf(storage);
}

std::vector<int> openSocketDescriptors() {
    std::vector<int> descriptors;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) return descriptors;
    const int own = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips . and .., which are not numbers, and the descriptor opendir itself opened for this
        // scan.
        if (end == entry->d_name || *end != '\0' || fd == own) continue;
        struct stat info {};
        if (fstat(static_cast<int>(fd), &info) == 0 && S_ISSOCK(info.st_mode))
            descriptors.push_back(static_cast<int>(fd));
    }
    closedir(dir);
    return descriptors;
}

} // namespace

// Addresses are compared as text, so peerAddress must have the form inet_ntop gives: an IPv4
// client on an IPv6 socket shows up with a ::ffff: prefix.
int findConnectionSocket(int localPort, const std::string &peerAddress, int peerPort) {
    for (const int fd : openSocketDescriptors()) {
        const auto local = localEndpoint(fd);
        if (!local || local->port != localPort) continue;
        const auto peer = peerEndpoint(fd);
        if (peer && peer->port == peerPort && peer->address == peerAddress) return fd;
    }
    return -1;
}

void abortConnection(int fd, bool reset) {
    if (fd < 0) return;
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    // A second descriptor keeps the socket open while fd is replaced, so the close at the end
    // decides how the connection finishes.
    const int connection = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (devNull < 0 || connection < 0) {
        // Without the spare descriptors, at least end the connection in place.
        shutdown(fd, SHUT_RDWR);
    } else {
        if (reset) {
            const linger immediately{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
        } else {
            shutdown(connection, SHUT_RDWR);
        }
        // Puts /dev/null under the same number in one step. The owner may still use or close fd,
        // and a freed number could meanwhile be given to an unrelated file.
        dup3(devNull, fd, O_CLOEXEC);
    }
    if (devNull >= 0) close(devNull);
    if (connection >= 0) close(connection); // the last reference: with linger 0 the kernel sends RST
}

void shutdownConnectionsOnPort(int localPort) {
    for (const int fd : openSocketDescriptors()) {
        const auto local = localEndpoint(fd);
        // A listening socket has no peer, so peerEndpoint fails on it and the listener is left
        // alone.
        if (local && local->port == localPort && peerEndpoint(fd)) shutdown(fd, SHUT_RDWR);
    }
}

void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        // Replaces just the default action, so a handler installed earlier stays.
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
    });
}

} // namespace nubrela::sim
