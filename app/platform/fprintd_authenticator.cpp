#include "app/platform/fprintd_authenticator.h"

#include "app/models/log_categories.h"

#include <QCoro/QCoroDBus>
#include <QCoro/QCoroSignal>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QObject>
#include <QTimer>

namespace nubrela {

namespace {
const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kManagerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
constexpr int kCallTimeoutMs = 5000;

// Receives the device's VerifyStatus signal; fprintd reports "verify-match" on success and other
// results (no match, retry, disconnected) with done set once the attempt is over.
class VerifyListener : public QObject {
    Q_OBJECT
public:
    bool matched = false;
Q_SIGNALS:
    void finished();
public Q_SLOTS:
    void onVerifyStatus(const QString &result, bool done) {
        if (result == QLatin1String("verify-match")) {
            matched = true;
            Q_EMIT finished();
        } else if (done) {
            Q_EMIT finished();
        }
    }
};

QDBusMessage deviceCall(const QString &device, const QString &method, const QVariantList &args = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, device, kDeviceInterface, method);
    call.setArguments(args);
    return call;
}
} // namespace

FprintdAuthenticator::FprintdAuthenticator(QDBusConnection bus, std::chrono::milliseconds verifyLimit)
    : m_bus(std::move(bus))
    , m_verifyLimit(verifyLimit) {}

QCoro::Task<QString> FprintdAuthenticator::defaultDevice() {
    if (!m_bus.isConnected()) co_return QString();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                       QStringLiteral("GetDefaultDevice"));
    const QDBusMessage reply = co_await m_bus.asyncCall(call, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // No reader is an ordinary answer, not a failure worth a warning.
        qCInfo(lcPlatform).noquote() << QStringLiteral("fingerprint login: no device (%1: %2)")
                                            .arg(reply.errorName(), reply.errorMessage());
        co_return QString();
    }
    co_return qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
}

QCoro::Task<bool> FprintdAuthenticator::isDeviceSupported() {
    const QString device = co_await defaultDevice();
    if (device.isEmpty()) co_return false;
    // An empty user name asks for the caller's own fingers.
    // GCC 12 miscompiles brace-initialised arguments inside co_await expressions: build calls first.
    const QDBusMessage listCall =
        deviceCall(device, QStringLiteral("ListEnrolledFingers"), QVariantList{QString()});
    const QDBusMessage reply = co_await m_bus.asyncCall(listCall, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return false;
    co_return !reply.arguments().constFirst().toStringList().isEmpty();
}

QCoro::Task<bool> FprintdAuthenticator::authenticate(QString /*reason: fprintd has no prompt of its own*/) {
    const QString device = co_await defaultDevice();
    if (device.isEmpty()) co_return false;
    const QDBusMessage claimCall = deviceCall(device, QStringLiteral("Claim"), QVariantList{QString()});
    const QDBusMessage claimed = co_await m_bus.asyncCall(claimCall, kCallTimeoutMs);
    if (claimed.type() != QDBusMessage::ReplyMessage) co_return false;

    VerifyListener listener;
    m_bus.connect(kService, device, kDeviceInterface, QStringLiteral("VerifyStatus"), &listener,
                  SLOT(onVerifyStatus(QString, bool)));
    const QDBusMessage startCall =
        deviceCall(device, QStringLiteral("VerifyStart"), QVariantList{QStringLiteral("any")});
    const QDBusMessage started = co_await m_bus.asyncCall(startCall, kCallTimeoutMs);
    bool matched = false;
    if (started.type() == QDBusMessage::ReplyMessage) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &listener, &VerifyListener::finished);
        limit.start(m_verifyLimit);
        co_await qCoro(&listener, &VerifyListener::finished);
        matched = listener.matched;
        co_await m_bus.asyncCall(deviceCall(device, QStringLiteral("VerifyStop")), kCallTimeoutMs);
    }
    m_bus.disconnect(kService, device, kDeviceInterface, QStringLiteral("VerifyStatus"), &listener,
                     SLOT(onVerifyStatus(QString, bool)));
    co_await m_bus.asyncCall(deviceCall(device, QStringLiteral("Release")), kCallTimeoutMs);
    co_return matched;
}

} // namespace nubrela

#include "fprintd_authenticator.moc"
