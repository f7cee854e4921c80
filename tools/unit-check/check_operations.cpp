#include "tools/unit-check/check_operations.h"

#include "app/models/json_text.h"
#include "app/service/unit_web_service.h"

namespace nubrela::check {

namespace {

QString pollResultJson(const AlertPollResult &result) {
    Json alerts = Json::array();
    for (const auto &alert : result.alerts) alerts.push_back(alert);
    Json json = Json::object();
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

QCoro::Task<OperationOutcome> runOperation(QString name, Configuration config) {
    const Durations durations = Durations::product();
    const auto judged = [](QString line) {
        const bool good = line == QLatin1String("ok");
        return OperationOutcome{std::move(line), good};
    };
    if (name == QLatin1String("reachable")) {
        const bool reachable = co_await isSystemReachable(config, durations);
        co_return OperationOutcome{reachable ? QStringLiteral("true") : QStringLiteral("false"), reachable};
    }
    if (name == QLatin1String("validate-status"))
        co_return judged(toString(co_await validateNbrWebService(config, durations)));
    if (name == QLatin1String("validate-alerts"))
        co_return judged(toString(co_await validateGetAlertWebService(config, durations)));
    if (name == QLatin1String("probe"))
        co_return judged(toString(co_await probeConfigOnce(config, durations)));
    if (name == QLatin1String("probe-retry"))
        co_return judged(toString(co_await probeConfigWithRetry(config, durations)));
    if (name == QLatin1String("check"))
        co_return judged(toString(co_await checkSystemStatus(config, durations)));
    co_return OperationOutcome{pollResultJson(co_await fetchRecentAlerts(config, durations)), true};
}

} // namespace nubrela::check
