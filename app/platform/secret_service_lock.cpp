/*
 * Asks the session bus for the Locked property of the default collection and awaits the reply up
 * to the address's time limit. Outside Linux it answers false without asking.
 */
#include "app/platform/secret_service_lock.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <QCoro/QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace nubrela {

QCoro::Task<bool> secretServiceDefaultCollectionLocked(SecretServiceAddress address) {
#ifdef Q_OS_LINUX
    QDBusMessage ask = QDBusMessage::createMethodCall(
        address.service, QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage answer =
        co_await QDBusConnection::sessionBus().asyncCall(ask, int(address.answerLimit.count()));
    // An error or a timeout also arrives as a message, of another type, and counts as not locked.
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) co_return false;
    // Get returns its value wrapped in a D-Bus variant, hence the unwrapping before toBool.
    co_return answer.arguments().constFirst().value<QDBusVariant>().variant().toBool();
#else
    Q_UNUSED(address);
    co_return false;
#endif
}

} // namespace nubrela
