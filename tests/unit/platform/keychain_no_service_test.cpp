#include "app/platform/keychain_secure_store.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace nubrela;

namespace {

// Runs on a private session bus without an unlocked keyring: a write must fail promptly with a
// reason, and nothing may be stored unprotected instead.
TEST(KeychainWithoutSecretService, WritesFailPromptlyWithAReasonAndNothingIsStored) {
    KeychainSecureStore store(QStringLiteral("Nubrela"), std::chrono::seconds(20));
    QElapsedTimer elapsed;
    elapsed.start();

    const SecureStoreResult written =
        QCoro::waitFor(store.write(QStringLiteral("nubrela_pin"), QStringLiteral("123456")));
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.error.isEmpty());
    EXPECT_FALSE(written.error.contains(QStringLiteral("123456")));

    // With nothing reachable, a read finds nothing or fails; it never invents a value.
    const SecureReadResult read = QCoro::waitFor(store.read(QStringLiteral("nubrela_pin")));
    EXPECT_FALSE(read.found());
    if (read.failed()) {
        EXPECT_FALSE(read.error.isEmpty());
    }

    // Deleting may report that there was nothing to delete; it must only come back promptly.
    QCoro::waitFor(store.remove(QStringLiteral("nubrela_pin")));

    // Well inside the time limit: the failure comes from the missing service, not from waiting.
    EXPECT_LT(elapsed.elapsed(), 15'000);
    EXPECT_FALSE(written.error.contains(QStringLiteral("in time"))) << written.error.toStdString();
}

} // namespace
