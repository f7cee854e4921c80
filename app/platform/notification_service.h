#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace nubrela {

// The desktop's notification service. One client per process; a notification shown again under
// the same id replaces the one shown before it.
class NotificationService {
public:
    enum class StartResult {
        started,
        refused, // the service answered that it cannot start: not worth asking again in this run
        failed,  // the attempt itself failed (no answer): asking again later may succeed
    };

    virtual ~NotificationService() = default;

    virtual QCoro::Task<StartResult> start() = 0;
    // False when the notification could not be shown; the caller decides whether that matters.
    virtual QCoro::Task<bool> show(int id, QString title, QString body, QString subtitle) = 0;
    // Called when the operator clicks one of our notifications; services that cannot tell ignore it.
    virtual void setActivationHandler(std::function<void()> handler) { (void)handler; }
};

} // namespace nubrela
