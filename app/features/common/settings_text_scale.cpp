/*
 * Reads the desktop's text scaling factor once, over D-Bus from the settings portal, and keeps it
 * within the supported range. The constructor starts the read and does not wait for it; when a
 * usable reply arrives, the factor is stored and factorChanged announces it. A missing bus, an
 * error reply or a value that is no number leaves the factor as it was.
 */
#include "app/features/common/settings_text_scale.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace nubrela {

namespace {
// The portal wraps the setting's value in one or two variants, depending on its version.
QVariant unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

TextScale::TextScale(QObject *parent)
    : QObject(parent) {
    readDesktopFactor();
}

double TextScale::clamped(double reported) {
    // Checked ahead of the clamp because NaN would pass through it unchanged and infinity would
    // become the largest factor. Otherwise 0.8 gives 1.0, 1.15 stays and 2.0 gives 1.3.
    if (!std::isfinite(reported) || reported <= 0) return smallest;
    return std::clamp(reported, smallest, largest);
}

QCoro::Task<> TextScale::readDesktopFactor() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) co_return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("text-scaling-factor");
    // The object may be destroyed while the reply is awaited, so self is tested before a member is
    // touched.
    QPointer self = this;
    // A short limit: without a portal the screen simply keeps the base sizes.
    const QDBusMessage reply = co_await bus.asyncCall(call, 2000);
    if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return;
    bool ok = false;
    const double reported = unwrapped(reply.arguments().constFirst()).toDouble(&ok);
    if (!ok) co_return;
    const double factor = clamped(reported);
    if (factor == m_factor) co_return;
    m_factor = factor;
    Q_EMIT factorChanged();
}

} // namespace nubrela
