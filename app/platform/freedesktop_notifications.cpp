/*
 * Shows desktop notifications over D-Bus and reports clicks on them. start() checks that a server
 * answers and learns whether it reads bodies as markup, which show() then uses, so it should
 * finish before the first show(). Each successful show() stores the server's id under the caller's
 * id; the next show() sends it back to replace the old notification, and the click handler uses
 * the same table to recognise our own.
 */
#include "app/platform/freedesktop_notifications.h"

#include "app/models/log_categories.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

#include <algorithm>

namespace nubrela {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// A server that does not answer within this time counts as absent for this call.
constexpr int callTimeoutMs = 5'000;

QDBusMessage methodCall(const QString &method) {
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

// Turns characters with a meaning in markup, such as the less-than sign and the ampersand, into
// entities, so the server displays them instead of parsing them.
QString escapedMarkup(const QString &text) {
    return text.toHtmlEscaped();
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus)
    : m_bus(std::move(bus)) {}

void FreedesktopNotifications::setActivationHandler(std::function<void()> handler) {
    // Read before the assignment below overwrites it. Replacing a handler must not subscribe
    // again, because the existing subscription already calls whichever handler is current.
    const bool first = !m_activated;
    m_activated = std::move(handler);
    if (first && m_bus.isConnected())
        m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
}

void FreedesktopNotifications::onActionInvoked(uint serverId, const QString &action) {
    // Every client hears every server's signal: only clicks on notifications we showed count.
    const bool ours = std::find(m_serverIds.cbegin(), m_serverIds.cend(), serverId) != m_serverIds.cend();
    // The action name must equal the key that show() offers in its action list.
    if (ours && action == QLatin1String("default") && m_activated) m_activated();
}

QCoro::Task<NotificationService::StartResult> FreedesktopNotifications::start() {
    if (!m_bus.isConnected()) {
        qCWarning(lcPlatform) << "desktop notifications: no session bus";
        // Without a bus no later call can succeed, so this is reported as refused, while a silent
        // server below is reported as failed and may be tried again.
        co_return StartResult::refused;
    }

    const QDBusMessage info =
        co_await m_bus.asyncCall(methodCall(QStringLiteral("GetServerInformation")), callTimeoutMs);
    if (info.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("desktop notifications: no server answered (%1: %2)")
                   .arg(info.errorName(), info.errorMessage());
        co_return StartResult::failed;
    }

    const QDBusMessage capabilities =
        co_await m_bus.asyncCall(methodCall(QStringLiteral("GetCapabilities")), callTimeoutMs);
    // A failure here does not stop the start: the flag keeps its value, false at first, and bodies
    // go out unescaped.
    if (capabilities.type() == QDBusMessage::ReplyMessage && !capabilities.arguments().isEmpty())
        m_bodyIsMarkup =
            capabilities.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    co_return StartResult::started;
}

QCoro::Task<bool> FreedesktopNotifications::show(int id, QString title, QString body, QString /*subtitle*/) {
    if (!m_bus.isConnected()) co_return false;

    QDBusMessage notify = methodCall(QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("nubrela")}};
    // The order and types are fixed by the Notify method. An id of 0 asks for a new notification:
    // if our id 7 is first answered with 42, the next show of 7 sends 42 and replaces it. Actions
    // are pairs of key and label, and a timeout of -1 leaves the duration to the server.
    notify << QStringLiteral("Nubrela") << m_serverIds.value(id, 0u) << QString() << title
           << (m_bodyIsMarkup ? escapedMarkup(body) : body)
           << QStringList{QStringLiteral("default"), QStringLiteral("Nubrela")} << hints << qint32(-1);

    const QDBusMessage reply = co_await m_bus.asyncCall(notify, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcPlatform).noquote() << QStringLiteral("desktop notifications: showing one failed (%1: %2)")
                                            .arg(reply.errorName(), reply.errorMessage());
        co_return false;
    }
    // Stored only after the reply, so a second show() of a new id sent before this point would
    // still carry 0 and not replace the first.
    m_serverIds.insert(id, reply.arguments().constFirst().toUInt());
    co_return true;
}

} // namespace nubrela
