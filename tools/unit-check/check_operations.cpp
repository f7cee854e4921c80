/*
 * Turns an operation's name into one awaited call on the unit's web service, and the answer into a
 * line of text, a pass flag and the certificate's check. "reachable" and "fetch-alerts" have their
 * own rule for passing and return early. The other operations leave their text in a shared line,
 * which is compared with "ok" at the end.
 */
#include "tools/unit-check/check_operations.h"

#include "app/models/json_text.h"
#include "app/service/unit_web_service.h"

namespace nubrela::check {

namespace {

QString pollResultJson(const AlertPollResult &result) {
    Json alerts = Json::array();
    for (const auto &alert : result.alerts) alerts.push_back(alert.toJson());
    Json json = Json::object();
    json["count"] = result.count;
    json["alerts"] = std::move(alerts);
    return compactJson(json);
}

} // namespace

// A name added here is accepted and shown in the help at once, but it also needs its own branch in
// runOperation.
QStringList operationNames() {
    return {QStringLiteral("reachable"),       QStringLiteral("validate-status"),
            QStringLiteral("validate-alerts"), QStringLiteral("probe"),
            QStringLiteral("probe-retry"),     QStringLiteral("check"),
            QStringLiteral("fetch-alerts")};
}

bool isOperationName(const QString &name) {
    return operationNames().contains(name);
}

// The parameters are taken by value so that the coroutine's frame owns them while it is suspended.
QCoro::Task<OperationOutcome> runOperation(QString name, Configuration config, CertificateTrust trust) {
    const Durations durations = Durations::product();
    // GCC 12 and coroutines: a temporary inside a co_await expression is destroyed twice, so every
    // awaited answer is a named value before the outcome is built from it.
    if (name == QLatin1String("reachable")) {
        const ReachOutcome reach = co_await reachUnit(config, durations, trust);
        co_return OperationOutcome{reach.reachable ? QStringLiteral("true") : QStringLiteral("false"),
                                   reach.reachable, reach.certificate};
    }
    if (name == QLatin1String("fetch-alerts")) {
        const AlertFetchOutcome fetched = co_await fetchRecentAlertsChecked(config, durations, trust);
        co_return OperationOutcome{pollResultJson(fetched.result), true, fetched.certificate};
    }
    QString line;
    CertificateCheck certificate;
    if (name == QLatin1String("validate-status")) {
        const auto answer = co_await validateNbrWebServiceChecked(config, durations, trust);
        line = toString(answer.result);
        certificate = answer.certificate;
    } else if (name == QLatin1String("validate-alerts")) {
        const auto answer = co_await validateGetAlertWebServiceChecked(config, durations, trust);
        line = toString(answer.result);
        certificate = answer.certificate;
    } else if (name == QLatin1String("probe")) {
        const auto answer = co_await probeOutcomeOnce(config, durations, trust);
        line = toString(answer.status);
        certificate = answer.certificate;
    } else if (name == QLatin1String("probe-retry")) {
        const auto answer = co_await probeOutcomeWithRetry(config, durations, trust);
        line = toString(answer.status);
        certificate = answer.certificate;
    } else {
        // Takes "check" and whatever name no branch above matched, so callers must test the name
        // with isOperationName first.
        const auto answer = co_await checkSystemOutcome(config, durations, trust);
        line = toString(answer.outcome);
        certificate = answer.certificate;
    }
    // The pass is read from the printed text: another word for success from toString would turn
    // the result into a failure.
    const bool good = line == QLatin1String("ok");
    co_return OperationOutcome{line, good, certificate};
}

} // namespace nubrela::check
