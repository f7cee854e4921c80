#include "app/platform/secret_service_lock.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace nubrela;

namespace {

using std::chrono::milliseconds;

// A default collection that answers the "Locked" question after a delay, or never. It is served
// on this very thread: a call that blocked the thread could not get its answer before its limit.
class FakeDefaultCollection final : public QDBusVirtualObject {
public:
    FakeDefaultCollection(const QDBusConnection &bus, std::optional<bool> locked, milliseconds delay)
        : m_bus(bus)
        , m_locked(locked)
        , m_delay(delay) {}

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override {
        if (message.member() != QLatin1String("Get")) return false;
        // The answer is made on the thread the collection lives on, whichever thread asked.
        QMetaObject::invokeMethod(
            this, [this, message] { answerLater(message); }, Qt::QueuedConnection);
        return true;
    }
    QString introspect(const QString &) const override { return {}; }

private:
    void answerLater(const QDBusMessage &message) {
        if (!m_locked) return;
        QTimer::singleShot(m_delay, this, [this, message] {
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(*m_locked))));
        });
    }

    QDBusConnection m_bus;
    std::optional<bool> m_locked;
    milliseconds m_delay;
};

// A Secret Service of our own under a name of our own, on a connection of its own.
class FakeSecretService {
public:
    FakeSecretService(std::optional<bool> locked, milliseconds delay)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-secrets")))
        , m_collection(m_bus, locked, delay) {
        m_registered = m_bus.registerService(name()) &&
                       m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets/aliases/default"),
                                                   &m_collection);
    }
    ~FakeSecretService() {
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/secrets/aliases/default"));
        m_bus.unregisterService(name());
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-secrets"));
    }
    static QString name() { return QStringLiteral("org.nubrela.test.Secrets"); }
    bool registered() const { return m_registered; }

private:
    QDBusConnection m_bus;
    FakeDefaultCollection m_collection;
    bool m_registered = false;
};

// Runs on a private session bus. The event loop must keep turning while the service thinks, and
// the answer (or its absence) must come through.
TEST(SecretServiceLock, TheQuestionWaitsWithoutBlockingAndReadsTheAnswer) {
    struct Case {
        const char *name;
        std::optional<bool> locked; // nullopt: the service never answers
        bool want;
    };
    const Case cases[] = {
        {"locked", true, true},
        {"unlocked", false, false},
        {"no answer within the limit", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSecretService service(c.locked, milliseconds(150));
        ASSERT_TRUE(service.registered());
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        const bool locked = QCoro::waitFor(
            secretServiceDefaultCollectionLocked({FakeSecretService::name(), milliseconds(1'000)}));
        EXPECT_EQ(locked, c.want);
        EXPECT_GE(ticks, 5) << "the event loop stood still while the service was asked";
    }
}

TEST(SecretServiceLock, NoServiceIsNotLocked) {
    EXPECT_FALSE(QCoro::waitFor(secretServiceDefaultCollectionLocked(
        {QStringLiteral("org.nubrela.test.Nobody"), milliseconds(1'000)})));
}

} // namespace
