#pragma once

// A plain client for talking to the simulator in tests: cpp-httplib, no certificate check, no
// redirects followed, no transparent decompression (the tests look at the bytes as sent).

#include <chrono>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "unit_simulator.h"

namespace nubrela::sim::testing {

inline httplib::Result fetch(const std::string &baseUrl, const std::string &target,
                             httplib::Headers headers = {},
                             std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    httplib::Client client(baseUrl);
    client.enable_server_certificate_verification(false);
    client.set_decompress(false);
    client.set_connection_timeout(timeout);
    client.set_read_timeout(timeout);
    return client.Get(target.c_str(), headers);
}

inline httplib::Result post(const std::string &baseUrl, const std::string &target,
                            const std::string &body = "") {
    httplib::Client client(baseUrl);
    client.enable_server_certificate_verification(false);
    return client.Post(target.c_str(), body, "application/json");
}

// A bare TCP connection to the loopback port, for what no HTTP client shows: a reset, a silence.
inline int connectRaw(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline const std::string statusTarget = "/?username=admin&password=admin&nbr=status&format=json";
inline const std::string alertTarget = "/?username=admin&password=admin&getAlert=10&format=json";

} // namespace nubrela::sim::testing
