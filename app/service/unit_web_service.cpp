#include "app/service/unit_web_service.h"

#include "app/service/answer_classification.h"
#include "app/service/exchange_log.h"
#include "app/service/unit_addresses.h"
#include "app/service/unit_exchange.h"

#include <QCoroTimer>

namespace nubrela {

namespace {

// nullopt when the address does not parse: the caller reports malformed text without sending.
std::optional<ExchangeRequest> unitRequest(const Configuration &config, const std::optional<QUrl> &url,
                                           const char *accept, std::chrono::milliseconds limit) {
    if (!url) return std::nullopt;
    return ExchangeRequest{*url, requestHeaders(config, QByteArray(accept)), config.url(), config.port(),
                           limit};
}

QCoro::Task<ExchangeOutcome> exchange(std::optional<ExchangeRequest> request) {
    if (!request) co_return ExchangeOutcome{std::nullopt, ExchangeFailure::malformedText};
    co_return co_await exchangeWithUnit(std::move(*request));
}

} // namespace

QCoro::Task<bool> isSystemReachable(Configuration config, Durations durations) {
    const auto outcome = co_await exchange(
        unitRequest(config, buildBaseUri(config), kAcceptAny, durations.validationRequestLimit));
    logExchange("reachability check", config, outcome,
                outcome.answer ? QStringLiteral("reachable") : QStringLiteral("unreachable"));
    co_return outcome.answer.has_value();
}

QCoro::Task<NbrValidationResult> validateNbrWebService(Configuration config, Durations durations) {
    const auto outcome = co_await exchange(
        unitRequest(config, buildNbrStatusUri(config), kAcceptJson, durations.validationRequestLimit));
    constexpr char kOperation[] = "status service check";
    if (!outcome.answer)
        co_return loggedExchange(kOperation, config, outcome, nbrValidationFailure(outcome.failure));
    co_return loggedExchange(kOperation, config, outcome,
                             classifyNbrValidation(*outcome.answer, config.enableWebServerAuth()));
}

QCoro::Task<GetAlertValidationResult> validateGetAlertWebService(Configuration config, Durations durations) {
    const auto outcome = co_await exchange(
        unitRequest(config, buildGetAlertUri(config), kAcceptJson, durations.validationRequestLimit));
    constexpr char kOperation[] = "alert service check";
    if (!outcome.answer)
        co_return loggedExchange(kOperation, config, outcome, alertValidationFailure(outcome.failure));
    co_return loggedExchange(kOperation, config, outcome,
                             classifyAlertValidation(*outcome.answer, config.enableWebServerAuth()));
}

QCoro::Task<ProbeOutcome> probeOutcomeOnce(Configuration config, Durations durations) {
    const auto outcome = co_await exchange(
        unitRequest(config, buildNbrStatusUri(config), kAcceptJson, durations.statusRequestLimit));
    constexpr char kOperation[] = "status probe";
    if (!outcome.answer)
        co_return ProbeOutcome{loggedExchange(kOperation, config, outcome, probeFailure(outcome.failure)),
                               failureOfExchange(outcome.failure)};
    co_return ProbeOutcome{loggedExchange(kOperation, config, outcome,
                                          classifyProbeAnswer(*outcome.answer, config.enableWebServerAuth())),
                           failureOfStatusAnswer(*outcome.answer, config.enableWebServerAuth())};
}

QCoro::Task<ProbeOutcome> probeOutcomeWithRetry(Configuration config, Durations durations) {
    const ProbeOutcome first = co_await probeOutcomeOnce(config, durations);
    if (first.status != ConfigMonitorStatus::unreachable) co_return first;
    co_await QCoro::sleepFor(durations.probeRetryDelay);
    co_return co_await probeOutcomeOnce(config, durations);
}

QCoro::Task<CheckOutcome> checkSystemOutcome(Configuration config, Durations durations) {
    const auto outcome = co_await exchange(
        unitRequest(config, buildNbrStatusUri(config), kAcceptJson, durations.statusRequestLimit));
    constexpr char kOperation[] = "status check";
    if (!outcome.answer)
        co_return CheckOutcome{loggedExchange(kOperation, config, outcome, checkFailure(outcome.failure)),
                               failureOfExchange(outcome.failure)};
    co_return CheckOutcome{loggedExchange(kOperation, config, outcome,
                                          classifyCheckAnswer(*outcome.answer, config.enableWebServerAuth())),
                           failureOfStatusAnswer(*outcome.answer, config.enableWebServerAuth())};
}

QCoro::Task<ConfigMonitorStatus> probeConfigOnce(Configuration config, Durations durations) {
    co_return (co_await probeOutcomeOnce(std::move(config), durations)).status;
}

QCoro::Task<ConfigMonitorStatus> probeConfigWithRetry(Configuration config, Durations durations) {
    co_return (co_await probeOutcomeWithRetry(std::move(config), durations)).status;
}

QCoro::Task<SystemCheckOutcome> checkSystemStatus(Configuration config, Durations durations) {
    co_return (co_await checkSystemOutcome(std::move(config), durations)).outcome;
}

QCoro::Task<AlertPollResult> fetchRecentAlerts(Configuration config, Durations durations) {
    const auto outcome = co_await exchange(
        unitRequest(config, buildGetAlertUri(config), kAcceptJson, durations.validationRequestLimit));
    AlertPollResult result = outcome.answer ? classifyAlertFetch(*outcome.answer) : AlertPollResult::empty();
    logExchange("alert fetch", config, outcome,
                QStringLiteral("count %1, %2 alerts").arg(result.count).arg(result.alerts.size()));
    co_return result;
}

} // namespace nubrela
