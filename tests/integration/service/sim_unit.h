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
    // Seven TLS connections of a redirect chain took over 2 s on a machine loaded 40 deep: the
    // limit is for exchanges that end well before it, however busy the machine.
    durations.statusRequestLimit = std::chrono::milliseconds(5'000);
    durations.validationRequestLimit = std::chrono::milliseconds(5'000);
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
