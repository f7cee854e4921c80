/*
 * Asks fprintd over D-Bus whether the user can log in by finger, and runs one such login. An
 * attempt finds the default reader, claims it, subscribes to its status signals, runs scans in
 * verify and then releases it. The authenticate coroutine owns a VerifyAttempt on its own frame,
 * where status signals, the timer and cancel put their events, and the loop in verify takes them
 * out one by one. The order of calls matters: claim before subscribing, subscribe before the first
 * scan starts, stop the scan before the release.
 */
#include "app/platform/fprintd_authenticator.h"

#include "app/models/log_categories.h"
#include "app/models/signal_wait.h"

#include <QCoro/QCoroDBus>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QTimer>

#include <deque>
#include <optional>

namespace nubrela {

namespace {
const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kManagerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
const QString kVerifyStatus = QStringLiteral("VerifyStatus");
// Limits each call by itself; a login makes several calls, so together they can take longer than 5
// seconds.
constexpr int kFprintdCallTimeoutMs = 5000;

QDBusMessage deviceCall(const QString &device, const QString &method, const QVariantList &args = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, device, kDeviceInterface, method);
    call.setArguments(args);
    return call;
}

// fprintd's results that ask the user to scan once more, by the kind of reader.
std::optional<BiometricPrompt> retryPrompt(const QString &result, bool swipe) {
    if (result == QLatin1String("verify-retry-scan"))
        return swipe ? BiometricPrompt::swipeAgain : BiometricPrompt::placeAgain;
    if (result == QLatin1String("verify-swipe-too-short")) return BiometricPrompt::swipeTooShort;
    if (result == QLatin1String("verify-finger-not-centered")) return BiometricPrompt::fingerNotCentered;
    if (result == QLatin1String("verify-remove-and-retry")) return BiometricPrompt::removeAndRetry;
    // Any other result gives no prompt, and verify then ends the attempt once the device reports
    // the scan as done.
    return std::nullopt;
}
} // namespace

namespace fprintd {

// One attempt's events in the order they came: the device's VerifyStatus signals, the time limit
// and a cancel. Queued, so none is lost while the attempt waits for a call's reply.
class VerifyAttempt : public QObject {
    Q_OBJECT
public:
    // The result text is filled for status events only. A time limit or cancel also sets done, but
    // verify leaves its loop on the kind before it looks at that flag.
    struct Event {
        enum class Kind { status, timedOut, cancelled } kind;
        QString result;
        bool done = false;
    };

    bool hasEvent() const { return !m_events.empty(); }
    bool cancelled() const { return m_cancelled; }
    // The queue must not be empty here: verify waits on hasEvent() first.
    Event take() {
        Event event = m_events.front();
        m_events.pop_front();
        return event;
    }
    void cancel() {
        // The flag is kept beside the queued event because authenticate must notice a cancel
        // before verify has started to read the queue.
        m_cancelled = true;
        push({Event::Kind::cancelled, {}, true});
    }
    void timeOut() { push({Event::Kind::timedOut, {}, true}); }

Q_SIGNALS:
    void arrived();

public Q_SLOTS:
    void onVerifyStatus(const QString &result, bool done) { push({Event::Kind::status, result, done}); }

private:
    void push(Event event) {
        // Queued before the signal goes out, so a waiter that resumes inside the emit already
        // finds the event.
        m_events.push_back(std::move(event));
        Q_EMIT arrived();
    }

    std::deque<Event> m_events;
    bool m_cancelled = false;
};

} // namespace fprintd

using fprintd::VerifyAttempt;

FprintdAuthenticator::FprintdAuthenticator(QDBusConnection bus, std::chrono::milliseconds verifyLimit)
    : m_bus(std::move(bus))
    , m_verifyLimit(verifyLimit) {}

FprintdAuthenticator::~FprintdAuthenticator() = default;

// Every kind of failure comes back as an empty path, so callers need to test only for that.
QCoro::Task<QString> FprintdAuthenticator::defaultDevice() {
    if (!m_bus.isConnected()) co_return QString();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                       QStringLiteral("GetDefaultDevice"));
    const QDBusMessage reply = co_await m_bus.asyncCall(call, kFprintdCallTimeoutMs);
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
    const QDBusMessage reply = co_await m_bus.asyncCall(listCall, kFprintdCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return false;
    // An error reply has already returned false above, so an empty list is the remaining way to
    // have no usable finger.
    co_return !reply.arguments().constFirst().toStringList().isEmpty();
}

// Only the wording of the prompts depends on this, so a failed query counts as a reader the finger
// is placed on instead of stopping the login.
QCoro::Task<bool> FprintdAuthenticator::isSwipeReader(QString device) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, device, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call.setArguments({kDeviceInterface, QStringLiteral("scan-type")});
    const QDBusMessage reply = co_await m_bus.asyncCall(call, kFprintdCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return false;
    const QVariant value = reply.arguments().constFirst();
    // Properties.Get wraps its answer in a D-Bus variant, which has to be unwrapped before the
    // text inside can be compared.
    const QString type = value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant().toString()
                                                          : value.toString();
    co_return type == QLatin1String("swipe");
}

// Only leaves a note for the running attempt; the coroutine itself stops the scan and releases the
// reader. Without a running attempt it does nothing.
void FprintdAuthenticator::cancel() {
    if (m_attempt) m_attempt->cancel();
}

QCoro::Task<bool> FprintdAuthenticator::authenticate(QString /*reason: the caller shows it*/,
                                                     PromptHandler onPrompt) {
    VerifyAttempt attempt;
    // The guarded pointer clears itself when the attempt is destroyed at the end of this
    // coroutine, on whichever return, so a late cancel() finds null.
    m_attempt = &attempt;
    const QString device = co_await defaultDevice();
    // A cancel does not cut a running call short; it is noticed after the reply. Nothing is
    // claimed yet, so there is nothing to release.
    if (device.isEmpty() || attempt.cancelled()) co_return false;
    const QDBusMessage claimCall = deviceCall(device, QStringLiteral("Claim"), QVariantList{QString()});
    const QDBusMessage claimed = co_await m_bus.asyncCall(claimCall, kFprintdCallTimeoutMs);
    if (claimed.type() != QDBusMessage::ReplyMessage) co_return false;

    // Subscribed before verify sends VerifyStart, or a quick first result could be missed. The
    // slot's parameters must match the signal's string and boolean, and the disconnect below must
    // repeat the same arguments.
    m_bus.connect(kService, device, kDeviceInterface, kVerifyStatus, &attempt,
                  SLOT(onVerifyStatus(QString, bool)));
    // A cancel that came during the claim skips the scan but still goes on to the release below.
    const bool matched = attempt.cancelled() ? false : co_await verify(device, attempt, onPrompt);
    m_bus.disconnect(kService, device, kDeviceInterface, kVerifyStatus, &attempt,
                     SLOT(onVerifyStatus(QString, bool)));
    // Reached with or without a match, since the claim would otherwise keep the reader from other
    // programs. The reply is ignored: a failed release does not change the result.
    co_await m_bus.asyncCall(deviceCall(device, QStringLiteral("Release")), kFprintdCallTimeoutMs);
    co_return matched;
}

// Runs scans on the claimed device until a finger matches, the tries are used up, the device
// fails, the time limit passes or the attempt is cancelled.
QCoro::Task<bool> FprintdAuthenticator::verify(QString device, VerifyAttempt &attempt,
                                               PromptHandler onPrompt) {
    const auto tell = [&onPrompt](BiometricPrompt prompt) {
        if (onPrompt) onPrompt(prompt);
    };
    const bool swipe = co_await isSwipeReader(device);
    // One limit covers all scans of the attempt and is not restarted by a retry. The timer lives
    // in this frame, so it cannot fire after verify has returned.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &attempt, &VerifyAttempt::timeOut);
    limit.start(m_verifyLimit);
    tell(swipe ? BiometricPrompt::swipeFinger : BiometricPrompt::placeFinger);

    bool matched = false;
    // True from an accepted VerifyStart until the matching VerifyStop; it tells the loop whether
    // to start a scan or just wait for the next event.
    bool scanning = false;
    // Counts mismatches only; a scan the reader asks to repeat costs nothing. With 3 tries the
    // first two mismatches leave 2 and 1 and prompt again, and the third reaches 0 and ends the
    // loop without a prompt.
    int triesLeft = kTries;
    for (;;) {
        if (!scanning) {
            const QDBusMessage startCall =
                deviceCall(device, QStringLiteral("VerifyStart"), QVariantList{QStringLiteral("any")});
            const QDBusMessage started = co_await m_bus.asyncCall(startCall, kFprintdCallTimeoutMs);
            if (started.type() != QDBusMessage::ReplyMessage) co_return false; // no enrolled finger, ...
            scanning = true;
        }
        // Several events can come in one batch: each wakes the wait, and a wake-up for an event
        // already taken finds the next wait or none.
        while (!attempt.hasEvent()) co_await waitForSignal(&attempt, &VerifyAttempt::arrived);
        const VerifyAttempt::Event event = attempt.take();
        // Time limit or cancel: matched is still false, so the login fails.
        if (event.kind != VerifyAttempt::Event::Kind::status) break;
        if (event.result == QLatin1String("verify-match")) {
            matched = true;
            break;
        }
        bool again = false;
        if (event.result == QLatin1String("verify-no-match")) {
            if (--triesLeft == 0) break;
            tell(BiometricPrompt::noMatch);
            again = true;
        } else if (const auto prompt = retryPrompt(event.result, swipe)) {
            tell(*prompt);
            again = true;
        }
        // The same scan is still running, so the loop waits for its next event without a new
        // VerifyStart.
        if (!event.done) continue;
        if (!again) break; // disconnected, unknown error
        // A finished scan must be stopped before the next one starts.
        co_await m_bus.asyncCall(deviceCall(device, QStringLiteral("VerifyStop")), kFprintdCallTimeoutMs);
        scanning = false;
    }
    // Leaving the loop by a break skips the stop inside it, even when the device had reported the
    // scan as done, so the scan is closed here before authenticate releases the reader.
    if (scanning)
        co_await m_bus.asyncCall(deviceCall(device, QStringLiteral("VerifyStop")), kFprintdCallTimeoutMs);
    co_return matched;
}

} // namespace nubrela

#include "fprintd_authenticator.moc"
