/*
 * Keeps one dark-or-light flag in step with the desktop portal. The constructor subscribes to the
 * portal's change signal and sends one read; the answer and later signals both end in apply(),
 * which compares with the stored flag and tells listeners only of a real change.
 */
#include "host/color_scheme_watcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace nubrela::host {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr uint kPreferDark = 1;

// Older portals wrap the value in one more variant.
QVariant unwrap(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

ColorSchemeWatcher::ColorSchemeWatcher(QObject *parent)
    : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribed before the first read, so a change made while the answer is on its way is still
    // heard.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readOnce();
}

void ColorSchemeWatcher::readOnce() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    // Owned by this object, so a call still pending when it goes is dropped with it. An answer
    // later than 2 s becomes an error and leaves the flag alone.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QVariant> reply = *w;
        if (!reply.isError()) apply(reply.value());
        w->deleteLater();
    });
}

void ColorSchemeWatcher::onSettingChanged(const QString &nameSpace, const QString &key,
                                          const QDBusVariant &value) {
    if (nameSpace == kNamespace && key == kKey) apply(value.variant());
}

void ColorSchemeWatcher::apply(const QVariant &value) {
    // Only 1 is dark: 0, 2 and a value that is not a number (toUInt() gives 0) count as light.
    const bool dark = unwrap(value).toUInt() == kPreferDark;
    if (dark == m_prefersDark) return;
    m_prefersDark = dark;
    Q_EMIT prefersDarkChanged(dark);
}

} // namespace nubrela::host
