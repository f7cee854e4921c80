/*
 * Builds a unit's requests from its configuration, sends them and turns each answer, or the lack
 * of one, into the result of a reachability check, a validation, a status probe or check, or an
 * alert fetch. The work sits in the functions ending in Here, which build an address, await the
 * exchange, classify the answer off the thread and log the verdict. The public functions reach
 * them through handedToNetworkThread, and thinner ones keep a single field of the fuller outcome.
 * No state is shared between operations here: configuration, durations and trust travel by value
 * into each coroutine.
 */
#include "app/service/unit_web_service.h"

#include "app/service/answer_classification.h"
#include "app/service/connection_ahead.h"
#include "app/service/exchange_log.h"
#include "app/service/network_threads.h"
#include "app/service/off_thread_classification.h"
#include "app/service/unit_addresses.h"
#include "app/service/unit_exchange.h"

#include <QCoroTimer>

#include <utility>

namespace nubrela {

namespace {

// nullopt when the address does not parse: the caller reports malformed text without sending.
std::optional<ExchangeRequest> unitRequest(const Configuration &config, const std::optional<QUrl> &url,
                                           const char *accept, std::chrono::milliseconds limit,
                                           const Durations &durations, const CertificateTrust &trust) {
    // The empty request is carried on to exchange(), which turns it into a malformedText failure,
    // so callers need no address check of their own.
    if (!url) return std::nullopt;
    ExchangeRequest request;
    request.url = *url;
    request.headers = requestHeaders(config, QByteArray(accept));
    // The configured host and port go in beside the url because a redirect can change the url:
    // exchangeWithUnit compares each hop with them to tell whether it still goes to the unit, and
    // only such a hop updates the reported certificate.
    request.unitHost = config.url();
    request.unitPort = config.port();
    request.timeLimit = limit;
    request.connectAttemptDelay = durations.connectAttemptDelay;
    request.trust = trust;
    return request;
}

// Makes an address that did not parse look like any other failed exchange, with an empty
// certificate check, so the operations handle "no answer" in one place. The request is taken by
// value and moved on, so nothing refers back to the caller while the exchange is suspended.
QCoro::Task<ExchangeOutcome> exchange(std::optional<ExchangeRequest> request) {
    if (!request) co_return ExchangeOutcome{ExchangeFailure::malformedText, {}};
    co_return co_await exchangeWithUnit(std::move(*request));
}

} // namespace

// Each operation reads its answer off the event loop, inside the same time limit as its exchange.
// The reading is a named value that outlives the wait: callables built inside the co_await
// expression itself corrupted the heap with GCC 12.

namespace {

// Any answer read in full counts as reachable, whatever its status: a 404 or a 500 gives true, and
// only an exchange failure gives false. The body is not classified, so this operation needs no
// deadline beyond the exchange's own limit.
QCoro::Task<ReachOutcome> reachUnitHere(Configuration config, Durations durations, CertificateTrust trust) {
    const auto outcome = co_await exchange(unitRequest(config, buildBaseUri(config), kAcceptAny,
                                                       durations.validationRequestLimit, durations, trust));
    logExchange("reachability check", config, outcome,
                outcome.answer() ? QStringLiteral("reachable") : QStringLiteral("unreachable"));
    co_return ReachOutcome{outcome.answer() != nullptr, outcome.certificate};
}

} // namespace

QCoro::Task<bool> isSystemReachable(Configuration config, Durations durations, CertificateTrust trust) {
    co_return (co_await reachUnit(std::move(config), durations, std::move(trust))).reachable;
}

namespace {

// The two checks before saving differ only in the service they ask and the verdict they draw from
// its answer, or from its silence.
template <typename Result>
QCoro::Task<ValidationOutcome<Result>>
validateService(const char *operation, std::optional<QUrl> (*address)(const Configuration &),
                Result (*verdictOfAnswer)(const UnitAnswer &, bool),
                Result (*verdictOfFailure)(ExchangeFailure), Configuration config, Durations durations,
                CertificateTrust trust) {
    // Started before the exchange and given the same limit, so the reading gets only what the
    // exchange left over. With a limit of 10 seconds and an exchange that took 7, about 3 remain
    // for the reading; a deadline made after the exchange would allow up to 20 in all.
    const QDeadlineTimer deadline(durations.validationRequestLimit, Qt::PreciseTimer);
    const auto outcome = co_await exchange(unitRequest(config, address(config), kAcceptJson,
                                                       durations.validationRequestLimit, durations, trust));
    // An address that did not parse also ends here, as malformedText. The certificate goes along
    // even with a failure, since the caller may have to act on it.
    if (const std::optional<ExchangeFailure> failure = outcome.failure())
        co_return ValidationOutcome<Result>{
            loggedExchange(operation, config, outcome, verdictOfFailure(*failure)), outcome.certificate};
    // The lambda holds its own copies of the answer and the login flag, so the reading on another
    // thread touches neither outcome nor config, which the logging below still uses.
    const auto reading = [answer = *outcome.answer(), auth = config.enableWebServerAuth(), verdictOfAnswer] {
        return verdictOfAnswer(answer, auth);
    };
    // An empty result means the reading did not finish by the deadline. It is then judged as a
    // timeout, although the exchange itself delivered an answer.
    const auto result = co_await classifyOffThread(deadline, reading);
    co_return ValidationOutcome<Result>{
        loggedExchange(operation, config, outcome,
                       result ? *result : verdictOfFailure(ExchangeFailure::timedOut)),
        outcome.certificate};
}

QCoro::Task<ValidationOutcome<NbrValidationResult>>
validateNbrWebServiceHere(Configuration config, Durations durations, CertificateTrust trust) {
    return validateService<NbrValidationResult>("status service check", buildNbrStatusUri,
                                                classifyNbrValidation, nbrValidationFailure,
                                                std::move(config), durations, std::move(trust));
}

QCoro::Task<ValidationOutcome<GetAlertValidationResult>>
validateGetAlertWebServiceHere(Configuration config, Durations durations, CertificateTrust trust) {
    return validateService<GetAlertValidationResult>("alert service check", buildGetAlertUri,
                                                     classifyAlertValidation, alertValidationFailure,
                                                     std::move(config), durations, std::move(trust));
}

} // namespace

namespace {

// The status probe and the status check ask the unit the same question and differ only in the
// verdict they draw from its answer, or from its silence.
template <typename Outcome, typename Verdict>
QCoro::Task<Outcome> askStatus(const char *operation, Verdict (*verdictOfAnswer)(const UnitAnswer &, bool),
                               Verdict (*verdictOfFailure)(ExchangeFailure), Configuration config,
                               Durations durations, CertificateTrust trust, bool takesConnectionAhead) {
    // The status requests run under statusRequestLimit, not the validation limit, and again one
    // deadline spans both the exchange and the reading.
    const QDeadlineTimer deadline(durations.statusRequestLimit, Qt::PreciseTimer);
    auto request = unitRequest(config, buildNbrStatusUri(config), kAcceptJson, durations.statusRequestLimit,
                               durations, trust);
    // The flag can be set only on a request that exists; without one, exchange() reports the
    // malformed address and no connection is used.
    if (request) request->takesConnectionAhead = takesConnectionAhead;
    const auto outcome = co_await exchange(std::move(request));
    if (const std::optional<ExchangeFailure> failure = outcome.failure())
        co_return Outcome{loggedExchange(operation, config, outcome, verdictOfFailure(*failure)),
                          failureOfExchange(*failure), outcome.certificate};
    // Verdict and reason are drawn in one reading of the same answer, so the pair either arrives
    // whole or not at all.
    const auto reading = [answer = *outcome.answer(), auth = config.enableWebServerAuth(), verdictOfAnswer] {
        return std::pair{verdictOfAnswer(answer, auth), failureOfStatusAnswer(answer, auth)};
    };
    const auto result = co_await classifyOffThread(deadline, reading);
    // Both fields are derived from the same timedOut value here, so the status and the reason
    // beside it cannot disagree.
    if (!result)
        co_return Outcome{
            loggedExchange(operation, config, outcome, verdictOfFailure(ExchangeFailure::timedOut)),
            failureOfExchange(ExchangeFailure::timedOut), outcome.certificate};
    co_return Outcome{loggedExchange(operation, config, outcome, result->first), result->second,
                      outcome.certificate};
}

QCoro::Task<ProbeOutcome> probeOutcomeOnceHere(Configuration config, Durations durations,
                                               CertificateTrust trust) {
    // The false leaves a connection opened ahead untouched, so a probe running in between does not
    // use up the one meant for the status check.
    return askStatus<ProbeOutcome>("status probe", classifyProbeAnswer, probeFailure, std::move(config),
                                   durations, std::move(trust), false);
}

} // namespace

// Asks a second time only when the first verdict is unreachable; any other verdict is returned at
// once. The second outcome is final and replaces the first whole, reason and certificate included.
// In the worst case the caller waits for two status limits plus the retry delay.
QCoro::Task<ProbeOutcome> probeOutcomeWithRetry(Configuration config, Durations durations,
                                                CertificateTrust trust) {
    // Copies are passed, not moved, because the second attempt needs the same three values again.
    const ProbeOutcome first = co_await probeOutcomeOnce(config, durations, trust);
    if (first.status != ConfigMonitorStatus::unreachable) co_return first;
    // Suspends this coroutine without blocking its thread; the event loop keeps running during the
    // delay.
    co_await QCoro::sleepFor(durations.probeRetryDelay);
    co_return co_await probeOutcomeOnce(config, durations, trust);
}

namespace {

QCoro::Task<CheckOutcome> checkSystemOutcomeHere(Configuration config, Durations durations,
                                                 CertificateTrust trust) {
    // The tap's check, for which a resting pointer may have opened the connection.
    return askStatus<CheckOutcome>("status check", classifyCheckAnswer, checkFailure, std::move(config),
                                   durations, std::move(trust), true);
}

} // namespace

QCoro::Task<ConfigMonitorStatus> probeConfigOnce(Configuration config, Durations durations,
                                                 CertificateTrust trust) {
    co_return (co_await probeOutcomeOnce(std::move(config), durations, std::move(trust))).status;
}

QCoro::Task<ConfigMonitorStatus> probeConfigWithRetry(Configuration config, Durations durations,
                                                      CertificateTrust trust) {
    co_return (co_await probeOutcomeWithRetry(std::move(config), durations, std::move(trust))).status;
}

QCoro::Task<SystemCheckOutcome> checkSystemStatus(Configuration config, Durations durations,
                                                  CertificateTrust trust) {
    co_return (co_await checkSystemOutcome(std::move(config), durations, std::move(trust))).outcome;
}

QCoro::Task<AlertPollResult> fetchRecentAlerts(Configuration config, Durations durations,
                                               CertificateTrust trust) {
    co_return (co_await fetchRecentAlertsChecked(std::move(config), durations, std::move(trust))).result;
}

namespace {

QCoro::Task<AlertFetchOutcome> fetchRecentAlertsCheckedHere(Configuration config, Durations durations,
                                                            CertificateTrust trust) {
    // The alert fetch shares the validation limit, and as in the other operations the deadline
    // covers the exchange and the reading together.
    const QDeadlineTimer deadline(durations.validationRequestLimit, Qt::PreciseTimer);
    const auto outcome = co_await exchange(unitRequest(config, buildGetAlertUri(config), kAcceptJson,
                                                       durations.validationRequestLimit, durations, trust));
    // Without an answer the caller gets an empty result with the flag false, which sets it apart
    // from a 200 answer that held no alerts.
    if (!outcome.answer()) {
        logExchange("alert fetch", config, outcome, QStringLiteral("no alerts read"));
        co_return AlertFetchOutcome{AlertPollResult::empty(), false, outcome.certificate};
    }
    const auto reading = [answer = *outcome.answer()] { return classifyAlertFetch(answer); };
    auto result = co_await classifyOffThread(deadline, reading);
    // Must come before the return below, which moves the alerts out of result; logged afterwards,
    // the number of alerts could no longer be relied on.
    logExchange("alert fetch", config, outcome,
                result ? QStringLiteral("count %1, %2 alerts").arg(result->count).arg(result->alerts.size())
                       : QStringLiteral("read past the time limit"));
    // The flag rests on the status code alone: 200 gives true, 503 gives false. The answer pointer
    // cannot be null here, because the branch above has already returned in that case.
    co_return AlertFetchOutcome{result ? std::move(*result) : AlertPollResult::empty(),
                                outcome.answer()->statusCode == 200, outcome.certificate};
}

} // namespace

// Every exchange, with the reading of its answer, runs on a network thread: the caller's thread
// only hands it over and takes the result.
namespace {

// Takes the function, not a task already made from it, so that the coroutine is first called
// inside the lambda, on the network thread. That matters because the timer and the connection made
// in exchangeWithUnit belong to the thread that creates them. The lambda keeps copies, so the
// caller's arguments may be gone by the time it runs.
template <class Result>
QCoro::Task<Result> handedToNetworkThread(QCoro::Task<Result> (*here)(Configuration, Durations,
                                                                      CertificateTrust),
                                          Configuration config, Durations durations, CertificateTrust trust) {
    return onNetworkThread<Result>(
        [here, config, durations, trust] { return here(config, durations, trust); });
}

} // namespace

// Builds the address with the same function as the status check, so the connection opened here is
// for the address that check will ask.
QCoro::Task<bool> openStatusConnectionAhead(const Configuration &config, const Durations &durations) {
    const std::optional<QUrl> status = buildNbrStatusUri(config);
    // Gives a task that yields false when there is no address to connect to. The lambda captures
    // nothing, which matters: a lambda coroutine reads its captures from the closure object, and
    // this one is a temporary that is gone after the return.
    if (!status) return []() -> QCoro::Task<bool> { co_return false; }();
    return connection_ahead::open(*status, durations.connectAttemptDelay, durations.connectionAheadLifetime);
}

// This and the similar functions below are the entry points to their Here counterparts; calling a
// Here function directly would run the exchange on the calling thread.
QCoro::Task<ReachOutcome> reachUnit(Configuration config, Durations durations, CertificateTrust trust) {
    return handedToNetworkThread(&reachUnitHere, std::move(config), durations, std::move(trust));
}

QCoro::Task<ValidationOutcome<NbrValidationResult>>
validateNbrWebServiceChecked(Configuration config, Durations durations, CertificateTrust trust) {
    return handedToNetworkThread(&validateNbrWebServiceHere, std::move(config), durations, std::move(trust));
}

QCoro::Task<ValidationOutcome<GetAlertValidationResult>>
validateGetAlertWebServiceChecked(Configuration config, Durations durations, CertificateTrust trust) {
    return handedToNetworkThread(&validateGetAlertWebServiceHere, std::move(config), durations,
                                 std::move(trust));
}

QCoro::Task<NbrValidationResult> validateNbrWebService(Configuration config, Durations durations,
                                                       CertificateTrust trust) {
    co_return (co_await validateNbrWebServiceChecked(std::move(config), durations, std::move(trust))).result;
}

QCoro::Task<GetAlertValidationResult> validateGetAlertWebService(Configuration config, Durations durations,
                                                                 CertificateTrust trust) {
    co_return (co_await validateGetAlertWebServiceChecked(std::move(config), durations, std::move(trust)))
        .result;
}

QCoro::Task<ProbeOutcome> probeOutcomeOnce(Configuration config, Durations durations,
                                           CertificateTrust trust) {
    return handedToNetworkThread(&probeOutcomeOnceHere, std::move(config), durations, std::move(trust));
}

QCoro::Task<CheckOutcome> checkSystemOutcome(Configuration config, Durations durations,
                                             CertificateTrust trust) {
    return handedToNetworkThread(&checkSystemOutcomeHere, std::move(config), durations, std::move(trust));
}

QCoro::Task<AlertFetchOutcome> fetchRecentAlertsChecked(Configuration config, Durations durations,
                                                        CertificateTrust trust) {
    return handedToNetworkThread(&fetchRecentAlertsCheckedHere, std::move(config), durations,
                                 std::move(trust));
}

} // namespace nubrela
