/*
 * Broadcasts the unread count to docks as a D-Bus signal, without waiting for or expecting an
 * answer.
 */
#include "app/platform/launcher_entry_badge.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace nubrela {

LauncherEntryBadge::LauncherEntryBadge(QDBusConnection bus)
    : m_bus(std::move(bus)) {}

QCoro::Task<bool> LauncherEntryBadge::isSupported() {
    co_return m_bus.isConnected();
}

QCoro::Task<bool> LauncherEntryBadge::setCount(int count) {
    if (!m_bus.isConnected()) co_return false;
    QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/app/nubrela/LauncherEntry"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    // The count is sent as a 64-bit integer, the type listeners expect. A count of 0 hides the
    // badge instead of showing a zero.
    const QVariantMap properties{
        {QStringLiteral("count"), QVariant::fromValue(qint64(count))},
        {QStringLiteral("count-visible"), count > 0},
    };
    update << QStringLiteral("application://nubrela.desktop") << properties;
    // True means the signal was queued for sending, not that a dock showed it.
    co_return m_bus.send(update);
}

} // namespace nubrela
