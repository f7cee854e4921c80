// The systems' pinned certificates: kept per system in the secure store, beside the list and never
// in it; valid only at the host and port they were made at; gone with their system.
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// The id is the same on each call whatever host and port are given. Two systems that differ only
// in place therefore share one store key, and only the host and port kept with the pin can tell
// them apart.
Configuration system(QString url = QStringLiteral("unit.local"), qint64 port = 8443) {
    return Configuration({.id = QStringLiteral("11111111-2222-4333-8444-555555555555"),
                          .name = QStringLiteral("Plant"),
                          .url = std::move(url),
                          .port = port,
                          .username = QStringLiteral("admin"),
                          .password = QStringLiteral("admin"),
                          .useHttps = true});
}

// The two 32-byte values differ on purpose: certificate('a') holds 32 times 'a' first and 32 times
// 'b' second. The tests expect pinnedKey to equal the first, so a mix-up of the two would show.
PresentedCertificate certificate(char fill) {
    return PresentedCertificate{QByteArray(32, fill), QByteArray(32, char(fill + 1)),
                                QStringLiteral("localhost")};
}

// The order of the members matters. The provider takes both stores by reference and pins refers to
// an object reached through the provider, so each must be declared after what it uses; destruction
// then runs the other way round.
struct PinsFixture {
    FakeSecureStore store;
    FakePreferencesStore preferences;
    ConfigurationProvider provider{store, preferences};
    CertificatePins &pins = provider.certificatePins();
    QString key = store_keys::certificatePinKey(system().id());
};

TEST(CertificatePins, APinIsKeptBesideTheListAndHoldsAtItsOwnHostAndPortOnly) {
    PinsFixture f;
    QCoro::waitFor(f.provider.loadConfigurations());
    f.provider.addConfiguration(system());
    ASSERT_TRUE(QCoro::waitFor(f.pins.pin(system(), certificate('a'))));
    ASSERT_TRUE(f.store.contains(f.key));
    EXPECT_EQ(f.key, QStringLiteral("nbr_cert_pin_11111111-2222-4333-8444-555555555555"));

    // Read afresh from the store, as at the next start.
    CertificatePins reread(f.store);
    struct Case {
        const char *name;
        Configuration config;
        CertificateTrust want;
    };
    // Host names match without regard to case, so UNIT.local still finds the pin made at
    // unit.local. Port 8444 or another host gives the default trust, although the entry is found
    // under the same id.
    const Case cases[] = {
        {"the same place", system(), CertificateTrust::pinned(QByteArray(32, 'a'))},
        {"the host in capitals", system(QStringLiteral("UNIT.local")),
         CertificateTrust::pinned(QByteArray(32, 'a'))},
        {"another port", system(QStringLiteral("unit.local"), 8444), CertificateTrust{}},
        {"another host", system(QStringLiteral("other.local")), CertificateTrust{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CertificateTrust trust = QCoro::waitFor(reread.trustFor(c.config));
        EXPECT_EQ(trust.pinnedKey, c.want.pinnedKey);
        EXPECT_EQ(trust.pinOnFirstUse, c.want.pinOnFirstUse);
    }
    // pinOf gives back the whole certificate that was pinned, not just the key that trust is
    // decided by.
    const auto pin = QCoro::waitFor(reread.pinOf(system()));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->certificate, certificate('a'));

    // The stored and exported list knows nothing of it.
    QCoro::waitFor(f.provider.saveConfigurations());
    const QString list = f.store.value(store_keys::configurations);
    // An empty text would pass the two checks below without proving anything.
    EXPECT_FALSE(list.isEmpty());
    EXPECT_FALSE(list.contains(QString::fromLatin1(QByteArray(32, 'a').toHex())));
    EXPECT_FALSE(list.contains(QStringLiteral("cert")));
}

TEST(CertificatePins, DeletingTheSystemRemovesItsPin) {
    PinsFixture f;
    QCoro::waitFor(f.provider.loadConfigurations());
    f.provider.addConfiguration(system());
    QCoro::waitFor(f.pins.pin(system(), certificate('a')));
    f.provider.removeConfiguration(system().id());
    // removeConfiguration is called without waiting for any store work, so the store is looked at
    // only after the save has been awaited.
    QCoro::waitFor(f.provider.saveConfigurations());
    EXPECT_FALSE(f.store.contains(f.key));
    // Asking again after the removal shows that no copy held in memory outlives the entry.
    EXPECT_EQ(QCoro::waitFor(f.pins.trustFor(system())).pinnedKey, QByteArray());
}

TEST(CertificatePins, AListReplacedByTheSameSystemsKeepsTheirPinsAndDropsTheOthers) {
    PinsFixture f;
    QCoro::waitFor(f.provider.loadConfigurations());
    // Same port as the first system, but an id of its own and so a pin entry of its own.
    const Configuration leaving({.id = QStringLiteral("99999999-2222-4333-8444-555555555555"),
                                 .name = QStringLiteral("Old"),
                                 .url = QStringLiteral("old.local"),
                                 .port = 8443,
                                 .useHttps = true});
    f.provider.addConfiguration(system());
    f.provider.addConfiguration(leaving);
    QCoro::waitFor(f.pins.pin(system(), certificate('a')));
    QCoro::waitFor(f.pins.pin(leaving, certificate('c')));

    // As an import of a file that holds the first system again, without the second.
    f.provider.replaceConfigurations({system()});
    QCoro::waitFor(f.provider.saveConfigurations());
    EXPECT_TRUE(f.store.contains(f.key));
    EXPECT_FALSE(f.store.contains(store_keys::certificatePinKey(leaving.id())));
    EXPECT_EQ(QCoro::waitFor(f.pins.trustFor(system())).pinnedKey, QByteArray(32, 'a'));
    EXPECT_EQ(QCoro::waitFor(f.pins.trustFor(leaving)).pinnedKey, QByteArray());
}

TEST(CertificatePins, AStoreThatCannotBeReadTrustsNothingUnverifiedAndKeepsThePin) {
    PinsFixture f;
    // Seeding goes past pin(), so this object holds nothing in memory and must read the entry.
    f.store.seed(f.key, CertificatePins::encode({QStringLiteral("unit.local"), 8443, certificate('a')}));
    f.store.setFailing(FakeSecureStore::Operation::read, f.key);
    const CertificateTrust trust = QCoro::waitFor(f.pins.trustFor(system()));
    // An empty key together with no first use means the certificate gets no exception at all.
    EXPECT_TRUE(trust.pinnedKey.isEmpty());
    EXPECT_FALSE(trust.pinOnFirstUse); // a pin that could not be read is never replaced by first use
    f.store.clearFailures();
    // The failed read is not remembered: the same object reads again and finds the pin.
    EXPECT_EQ(QCoro::waitFor(f.pins.trustFor(system())).pinnedKey, QByteArray(32, 'a'));
}

TEST(CertificatePins, ADamagedEntryIsNoPin) {
    // The last two texts are valid JSON with bad fields: "zz" is not hex, and in the other the
    // port is a string and each hash a single byte instead of 32.
    for (const char *text :
         {"", "not json", "{}", R"({"host":"unit.local","port":8443,"publicKeySha256":"zz"})",
          R"({"host":"unit.local","port":"8443","publicKeySha256":"61","certificateSha256":"62"})"}) {
        SCOPED_TRACE(text);
        PinsFixture f;
        f.store.seed(f.key, QString::fromLatin1(text));
        const CertificateTrust trust = QCoro::waitFor(f.pins.trustFor(system()));
        EXPECT_TRUE(trust.pinnedKey.isEmpty());
        // Here the store did answer, but with nothing usable, so first use stays open. That is the
        // difference from a read that failed.
        EXPECT_TRUE(trust.pinOnFirstUse);
    }
}

// knownTrustFor answers at once from what has already been read. Until then it reports neither a
// pin nor first use, because the store may hold a pin that first use would pass over.
TEST(CertificatePins, WhatIsNotReadYetIsNotTrustedWithoutWaiting) {
    PinsFixture f;
    f.store.seed(f.key, CertificatePins::encode({QStringLiteral("unit.local"), 8443, certificate('a')}));
    EXPECT_TRUE(f.pins.knownTrustFor(system()).pinnedKey.isEmpty());
    EXPECT_FALSE(f.pins.knownTrustFor(system()).pinOnFirstUse);
    // This read fills what knownTrustFor answers from on the next line.
    QCoro::waitFor(f.pins.trustFor(system()));
    EXPECT_EQ(f.pins.knownTrustFor(system()).pinnedKey, QByteArray(32, 'a'));
}

} // namespace
} // namespace nubrela
