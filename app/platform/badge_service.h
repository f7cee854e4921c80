#pragma once

#include <QCoro/QCoroTask>

namespace nubrela {

// The count shown on the application's launcher icon, where the desktop has one.
class BadgeService {
public:
    virtual ~BadgeService() = default;

    virtual QCoro::Task<bool> isSupported() = 0;
    // False when the count could not be handed to the desktop.
    virtual QCoro::Task<bool> setCount(int count) = 0;
};

} // namespace nubrela
