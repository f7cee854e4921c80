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

// Runs the named operation with the product's durations and gives its one line of output.
QCoro::Task<QString> runOperation(QString name, Configuration config);

} // namespace nubrela::check
