/*
 * Maps an operation name to one awaited call against the unit and turns the answer into a line of
 * text with a pass flag. operationNames is the list that isOperationName tests and that a caller
 * can show to users. runOperation compares the name again by itself, so a new operation needs both
 * an entry in the list and a branch there.
 */
#include "tools/unit-check/check_operations.h"

#include "app/models/json_text.h"
#include "app/service/unit_web_service.h"

namespace nubrela::check {

namespace {

QString pollResultJson(const AlertPollResult &result) {
    Json alerts = Json::array();
    for (const auto &alert : result.alerts) alerts.push_back(alert);
    Json json = Json::object();
    // The count is copied from the poll result as reported, not computed from the array's length.
    json["count"] = result.count;
    json["alerts"] = std::move(alerts);
    return compactJson(json);
}

} // namespace

QStringList operationNames() {
    return {QStringLiteral("reachable"),       QStringLiteral("validate-status"),
            QStringLiteral("validate-alerts"), QStringLiteral("probe"),
            QStringLiteral("probe-retry"),     QStringLiteral("check"),
            QStringLiteral("fetch-alerts")};
}

bool isOperationName(const QString &name) {
    return operationNames().contains(name);
}

// Both parameters are taken by value, so the coroutine frame owns them across suspension even when
// the caller's objects are gone.
QCoro::Task<OperationOutcome> runOperation(QString name, Configuration config) {
    const Durations durations = Durations::product();
    // GCC 12 and coroutines: a temporary inside a co_await expression is destroyed twice, so every
    // awaited answer is a named value before the outcome is built from it.
    if (name == QLatin1String("reachable")) {
        const bool reachable = co_await isSystemReachable(config, durations);
        co_return OperationOutcome{reachable ? QStringLiteral("true") : QStringLiteral("false"), reachable};
    }
    if (name == QLatin1String("fetch-alerts")) {
        const AlertPollResult polled = co_await fetchRecentAlerts(config, durations);
        co_return OperationOutcome{pollResultJson(polled), true};
    }
    QString line;
    if (name == QLatin1String("validate-status")) {
        const auto answer = co_await validateNbrWebService(config, durations);
        line = toString(answer);
    } else if (name == QLatin1String("validate-alerts")) {
        const auto answer = co_await validateGetAlertWebService(config, durations);
        line = toString(answer);
    } else if (name == QLatin1String("probe")) {
        const auto answer = co_await probeConfigOnce(config, durations);
        line = toString(answer);
    } else if (name == QLatin1String("probe-retry")) {
        const auto answer = co_await probeConfigWithRetry(config, durations);
        line = toString(answer);
    } else {
        // Reached for check, but also for a name that matched nothing above, so names have to pass
        // isOperationName first.
        const auto answer = co_await checkSystemStatus(config, durations);
        line = toString(answer);
    }
    const bool good = line == QLatin1String("ok");
    co_return OperationOutcome{line, good};
}

} // namespace nubrela::check
