#pragma once

#include "app/platform/notification_service.h"

#include <QList>

namespace nubrela {

// Records what the application asked the notification service to do, and answers at once.
class FakeNotificationService final : public NotificationService {
public:
    struct Shown {
        int id;
        QString title;
        QString body;
        QString subtitle;
    };

    QCoro::Task<StartResult> start() override {
        ++startCount;
        co_return startResult;
    }
    QCoro::Task<bool> show(int id, QString title, QString body, QString subtitle) override {
        shown.append({id, title, body, subtitle});
        co_return showSucceeds;
    }

    StartResult startResult = StartResult::started;
    bool showSucceeds = true;
    int startCount = 0;
    QList<Shown> shown;
};

} // namespace nubrela
