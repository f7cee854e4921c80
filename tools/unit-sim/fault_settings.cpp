/*
 * Turns named text settings into fields of a Fault, one at a time. applyFaultSetting checks a
 * value before assigning it, so a refused setting leaves the fault unchanged and the caller gets a
 * message to show. Numbers pass through parseInteger and then a range check.
 */
#include "fault_settings.h"

#include <charconv>

namespace nubrela::sim {
namespace {

// Empty text means on, so a bare "never" works like "never=1". Other spellings, such as "TRUE",
// are refused.
std::optional<bool> parseFlag(const std::string &text) {
    if (text == "1" || text == "true" || text.empty()) return true;
    if (text == "0" || text == "false") return false;
    return std::nullopt;
}

} // namespace

std::optional<long long> parseInteger(const std::string &text) {
    long long value = 0;
    const auto *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars accepts a minus sign but no plus sign or leading space. "12x" stops before the
    // end, and a number too large for long long sets the error; both give nothing.
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

std::optional<std::string> applyFaultSetting(Fault &fault, const std::string &name,
                                             const std::string &value) {
    if (name == "delay") {
        const auto ms = parseInteger(value);
        if (!ms || *ms < 0) return "delay must be a number of milliseconds";
        fault.delay = std::chrono::milliseconds(*ms);
    } else if (name == "never" || name == "reset") {
        const auto on = parseFlag(value);
        if (!on) return name + " must be 1 or 0";
        (name == "never" ? fault.neverAnswer : fault.resetConnection) = *on;
    } else if (name == "status") {
        const auto code = parseInteger(value);
        if (!code || *code < 100 || *code > 599) return "status must be an HTTP status code (100-599)";
        fault.statusCode = static_cast<int>(*code);
    } else if (name == "body") {
        fault.body = value;
    } else if (name == "contentType") {
        fault.contentType = value;
    } else if (name == "redirect") {
        if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0)
            return "redirect must be an absolute http:// or https:// URL";
        fault.redirectTo = value;
    } else if (name == "redirectTimes") {
        const auto times = parseInteger(value);
        // The upper bound also keeps the cast to int below in range.
        if (!times || *times < -1 || *times > 1000000) return "redirectTimes must be -1 (always) or a count";
        fault.redirectTimes = static_cast<int>(*times);
    } else {
        return "unknown fault setting \"" + name + "\"";
    }
    return std::nullopt;
}

} // namespace nubrela::sim
