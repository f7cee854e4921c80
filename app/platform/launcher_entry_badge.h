#pragma once

#include "app/platform/badge_service.h"

#include <QDBusConnection>

namespace nubrela {

// The launcher badge through the com.canonical.Unity.LauncherEntry Update signal, which docks and
// task managers that show counts listen for. It is a broadcast: supported whenever there is a
// session bus, whether or not anything shows it.
class LauncherEntryBadge final : public BadgeService {
public:
    explicit LauncherEntryBadge(QDBusConnection bus = QDBusConnection::sessionBus());

    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> setCount(int count) override;

private:
    QDBusConnection m_bus;
};

} // namespace nubrela
