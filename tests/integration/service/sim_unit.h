#pragma once

#include "app/models/configuration.h"
#include "app/models/durations.h"

#include "unit_simulator.h"

#include <memory>

namespace nubrela::testing {

// Limits short enough that a failing test does not wait the product's seconds, long enough for a
// loopback TLS handshake under the sanitizers.
inline Durations loopbackDurations() {
    Durations durations;
    // For exchanges that end by themselves: the limit only stops one that hangs, so it is far above
    // what a loaded machine takes. Two things here take long: the redirect chain over HTTPS is six
    // handshakes (over 5 s under the sanitizers on two busy cores), and the system resolver waits
    // 5 s for an answer its name server lost before it asks again. A test of the limit itself
    // passes short ones (timeLimitDurations).
    durations.statusRequestLimit = std::chrono::milliseconds(30'000);
    durations.validationRequestLimit = std::chrono::milliseconds(30'000);
    durations.probeRetryDelay = std::chrono::milliseconds(20);
    return durations;
}

inline Durations timeLimitDurations() {
    Durations durations = loopbackDurations();
    durations.statusRequestLimit = std::chrono::milliseconds(250);
    durations.validationRequestLimit = std::chrono::milliseconds(300);
    return durations;
}

// A simulated unit on loopback and the record that reaches it.
struct SimUnit {
    explicit SimUnit(sim::UnitOptions options = {})
        : sim(std::make_unique<sim::UnitSimulator>(options)) {
        port = sim->start(0);
        https = options.https;
    }
    ~SimUnit() { sim->stop(); }

    Configuration config(Configuration::Fields extra = {}) const {
        extra.name = QStringLiteral("Plant");
        if (extra.url.isEmpty()) extra.url = QStringLiteral("127.0.0.1");
        if (extra.port == 0) extra.port = port;
        if (extra.username.isEmpty()) extra.username = QStringLiteral("admin");
        if (extra.password.isEmpty()) extra.password = QStringLiteral("admin");
        extra.useHttps = https;
        return Configuration(extra);
    }

    std::unique_ptr<sim::UnitSimulator> sim;
    int port = 0;
    bool https = false;
};

inline sim::UnitOptions overHttps(bool https, sim::UnitOptions options = {}) {
    options.https = https;
    return options;
}

} // namespace nubrela::testing
