#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace nubrela {

// A platform service that runs registered work without any screen, where the platform has one.
// The desktop has none: nothing implements this outside tests.
class BackgroundTaskScheduler {
public:
    // Given the task's name and input data; gives true for success.
    using TaskHandler = std::function<QCoro::Task<bool>(QString taskName, QVariantMap inputData)>;

    virtual ~BackgroundTaskScheduler() = default;

    // Each due task is handed to the handler registered last.
    virtual void executeTask(TaskHandler handler) = 0;
};

} // namespace nubrela
