/*
 * Turns the fuzzer's bytes into one answer and a Basic flag, gives both to three classifiers and
 * aborts when their verdicts disagree, which the fuzzer reports as a crash.
 */
#include "tests/fuzz/fuzz_input.h"

#include <cstdlib>

// The three status operations read one answer by the same rows: their results must agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace nubrela;
    const auto [answer, auth] = fuzz::answerFrom(data, size);
    const auto validation = classifyNbrValidation(answer, auth);
    const auto probe = classifyProbeAnswer(answer, auth);
    const auto check = classifyCheckAnswer(answer, auth);
    // Each line compares two yes-or-no results: a probe that is ok beside a check that is not
    // gives true == false, and agree becomes false.
    const bool agree =
        (probe == ConfigMonitorStatus::ok) == (validation == NbrValidationResult::ok) &&
        (probe == ConfigMonitorStatus::ok) == (check == SystemCheckOutcome::ok) &&
        (probe == ConfigMonitorStatus::wrongLogin) == (check == SystemCheckOutcome::wrongLogin) &&
        (probe == ConfigMonitorStatus::notEnabled) == (check == SystemCheckOutcome::notEnabled);
    if (!agree) std::abort();
    return 0;
}
