#pragma once

#include "app/models/configuration.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace nubrela::check {

// The operation names the tool accepts, in the order its usage text lists them.
QStringList operationNames();
bool isOperationName(const QString &name);

// One operation's outcome: its line of output, and whether the unit passed (reachable, or "ok").
// A fetch of alerts passes whenever it ran: like the program, it cannot tell a failed fetch from
// an empty list.
struct OperationOutcome {
    QString line;
    bool good = false;
};

// Runs the named operation with the product's durations.
QCoro::Task<OperationOutcome> runOperation(QString name, Configuration config);

} // namespace nubrela::check
