#pragma once

#include "app/models/configuration.h"
#include "app/service/unit_exchange.h"

#include <QString>
#include <QUrl>

namespace nubrela {

// The address as a log may show it: scheme, host, port and path. The query (which carries the
// unit's login) and any user information are left out.
QString addressForLog(const QUrl &url);

QString toString(ExchangeFailure failure);

// One nubrela.service line for an exchange that has ended: the system, the operation, what came
// back (an HTTP status or why nothing did) and what the operation made of it.
void logExchange(const char *operation, const Configuration &config, const ExchangeOutcome &outcome,
                 const QString &result);

// Logs and hands the result on, so that each operation logs where it returns.
template <typename Result>
Result loggedExchange(const char *operation, const Configuration &config, const ExchangeOutcome &outcome,
                      Result result) {
    logExchange(operation, config, outcome, toString(result));
    return result;
}

} // namespace nubrela
