/*
 * Writes, reads and removes entries in a real keyring, and checks what a caller may rely on: text
 * comes back unchanged, a missing key is no error, overlapping writes keep their order, and
 * service names keep entries apart. Entries outlive the store objects, so the tests remove what
 * they wrote.
 */
#include "app/platform/keychain_secure_store.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace nubrela;

namespace {

// Runs against the real Secret Service of a private session (GNOME Keyring, unlocked).
TEST(KeychainSecureStore, WriteReadBackFromANewStoreThenDelete) {
    const QString key = QStringLiteral("nubrela_test_round_trip");
    // Quotes, backslashes, a comma and a character outside ASCII would show a fault in escaping or
    // encoding on the way.
    const QString text = QStringLiteral(R"([{"id":"a","password":"p@ss, \"w\" ✓"}])");
    {
        KeychainSecureStore store;
        const SecureStoreResult written = QCoro::waitFor(store.write(key, text));
        ASSERT_TRUE(written.ok) << written.error.toStdString();
    }
    {
        // A new store object, so the text has to come from the keyring and not from the memory of
        // the first.
        KeychainSecureStore store;
        const SecureReadResult read = QCoro::waitFor(store.read(key));
        ASSERT_TRUE(read.found()) << read.error.toStdString();
        EXPECT_EQ(read.text, text);

        ASSERT_TRUE(QCoro::waitFor(store.write(key, QStringLiteral("second"))).ok);
        EXPECT_EQ(QCoro::waitFor(store.read(key)).text, QStringLiteral("second"));

        ASSERT_TRUE(QCoro::waitFor(store.remove(key)).ok);
    }
    // absent() is more exact than a failed read: the service answered and had no such entry.
    EXPECT_TRUE(QCoro::waitFor(KeychainSecureStore().read(key)).absent());
}

TEST(KeychainSecureStore, MissingKeysReadAsAbsentAndDeleteSucceeds) {
    KeychainSecureStore store;
    const SecureReadResult read = QCoro::waitFor(store.read(QStringLiteral("nubrela_test_never_written")));
    EXPECT_TRUE(read.absent()) << read.error.toStdString();
    EXPECT_TRUE(QCoro::waitFor(store.remove(QStringLiteral("nubrela_test_never_written"))).ok);
}

TEST(KeychainSecureStore, WritesStartedTogetherEndWithTheLastOne) {
    KeychainSecureStore store;
    const QString key = QStringLiteral("nubrela_test_order");
    // The three writes are started before the first is waited for, so they overlap and the store
    // itself has to keep them in order.
    auto first = store.write(key, QStringLiteral("1"));
    auto second = store.write(key, QStringLiteral("2"));
    auto third = store.write(key, QStringLiteral("3"));
    ASSERT_TRUE(QCoro::waitFor(first).ok);
    ASSERT_TRUE(QCoro::waitFor(second).ok);
    ASSERT_TRUE(QCoro::waitFor(third).ok);
    EXPECT_EQ(QCoro::waitFor(store.read(key)).text, QStringLiteral("3"));
    QCoro::waitFor(store.remove(key));
}

TEST(KeychainSecureStore, ServicesDoNotSeeEachOthersEntries) {
    KeychainSecureStore ours;
    // Both stores use the same key, so only the service name can tell the entries apart.
    KeychainSecureStore other(QStringLiteral("NubrelaTestOther"));
    const QString key = QStringLiteral("nubrela_test_service");
    ASSERT_TRUE(QCoro::waitFor(ours.write(key, QStringLiteral("ours"))).ok);
    EXPECT_TRUE(QCoro::waitFor(other.read(key)).absent());
    QCoro::waitFor(ours.remove(key));
}

} // namespace
