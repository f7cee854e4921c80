#pragma once

#include "app/models/durations.h"

#include <chrono>

namespace nubrela::testing {

// The product's durations cut down for tests that run the real code on loopback: ticks and
// animations short enough that no test waits for the product's seconds, request limits long
// enough for a loopback exchange on a loaded machine. The ratios that matter are the product's:
// the retry delay is far below the poll interval, the request limit above both.
inline Durations shortDurations() {
    using namespace std::chrono_literals;
    Durations durations;
    durations.pollInterval = 200ms;
    durations.probeRetryDelay = 50ms;
    durations.statusRequestLimit = 1'000ms;
    durations.validationRequestLimit = 1'000ms;
    durations.blinkInterval = 20ms;
    durations.splashDelay = 1ms;
    durations.shakeDuration = 40ms;
    durations.consoleLikelyDwell = 20ms;
    durations.consoleWarmLifetime = 2'000ms; // above the status check's limit, as the product's
    return durations;
}

} // namespace nubrela::testing
