#include "app/platform/secret_service_lock.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace nubrela {

bool secretServiceDefaultCollectionLocked() {
#ifdef Q_OS_LINUX
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    constexpr int kAnswerLimitMs = 5000;
    const QDBusMessage answer = QDBusConnection::sessionBus().call(ask, QDBus::Block, kAnswerLimitMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return false;
    return answer.arguments().constFirst().value<QDBusVariant>().variant().toBool();
#else
    return false;
#endif
}

} // namespace nubrela
