#pragma once

#include "app/platform/badge_service.h"

#include <QList>

#include <functional>

namespace nubrela {

// Records every badge count set, and answers at once.
class FakeBadgeService final : public BadgeService {
public:
    QCoro::Task<bool> isSupported() override { co_return supported; }
    QCoro::Task<bool> setCount(int count) override {
        counts.append(count);
        if (onSet) onSet(count);
        co_return true;
    }

    bool supported = true;
    QList<int> counts;
    std::function<void(int)> onSet; // lets a test note the order of badge and beep
};

} // namespace nubrela
