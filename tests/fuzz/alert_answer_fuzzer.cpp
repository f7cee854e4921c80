#include "tests/fuzz/fuzz_input.h"

#include <cstdlib>

// The alert fetch gives only objects, and only from a 200 answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace nubrela;
    const auto [answer, auth] = fuzz::answerFrom(data, size);
    (void)classifyAlertValidation(answer, auth);
    const AlertPollResult fetched = classifyAlertFetch(answer);
    if (answer.statusCode != 200 && (fetched.count != 0 || !fetched.alerts.empty())) std::abort();
    for (const auto &alert : fetched.alerts)
        if (!alert.toJson().is_object()) std::abort();
    return 0;
}
