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

QCoro::Task<QString> runOperation(QString name, Configuration config) {
    const Durations durations = Durations::product();
    if (name == QLatin1String("reachable"))
        co_return (co_await isSystemReachable(config, durations)) ? QStringLiteral("true")
                                                                  : QStringLiteral("false");
    if (name == QLatin1String("validate-status"))
        co_return toString(co_await validateNbrWebService(config, durations));
    if (name == QLatin1String("validate-alerts"))
        co_return toString(co_await validateGetAlertWebService(config, durations));
    if (name == QLatin1String("probe")) co_return toString(co_await probeConfigOnce(config, durations));
    if (name == QLatin1String("probe-retry"))
        co_return toString(co_await probeConfigWithRetry(config, durations));
    if (name == QLatin1String("check")) co_return toString(co_await checkSystemStatus(config, durations));
    co_return pollResultJson(co_await fetchRecentAlerts(config, durations));
}

} // namespace nubrela::check
