// The monitor's cycles and the unit's certificate: a unit without a pin is pinned by its first good
// probe, another key at a pinned unit's address is a status of its own and hears nothing, and the
// pin goes with its system, in a deletion as in an import.
#include "home_screen_parts.h"

#include "app/features/home/config_file_actions.h"
#include "app/platform/testing/fake_file_dialogs.h"
#include "app/providers/certificate_pins.h"
#include "app/service/certificate_decision.h"
#include "tests/support/test_certificates.h"

#include <QFile>
#include <QTemporaryDir>

namespace nubrela::testing {
namespace {

Configuration overHttps(Configuration config, ConfigurationProvider &provider) {
    const Configuration secure = config.copyWith({.useHttps = true});
    provider.updateConfiguration(secure);
    return secure;
}

class CertificatePinCycle : public HomeScreenParts {
protected:
    // Room for TLS handshakes on a loaded machine; nothing waits for these limits.
    CertificatePinCycle() {
        durations.statusRequestLimit = 10s;
        durations.validationRequestLimit = 10s;
        makeMonitor();
    }

    std::optional<CertificatePin> storedPin(const Configuration &config) {
        const QString key = store_keys::certificatePinKey(config.id());
        if (!secureStore.contains(key)) return std::nullopt;
        return CertificatePins::decode(secureStore.value(key));
    }
};

TEST_F(CertificatePinCycle, AnUnpinnedUnitIsPinnedByItsFirstGoodProbeAndTheCardSaysSoOnce) {
    const Configuration config = overHttps(addUnit(true, 1, unitServing("unit")), provider);
    switchMonitoring(true);
    runOneCycle();
    ASSERT_EQ(monitor->shownStatus(config.id()), ConfigMonitorStatus::ok);
    const auto pin = storedPin(config);
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->certificate, certificateOf("unit"));
    EXPECT_EQ(pin->port, config.port());
    EXPECT_EQ(monitor->probeReasons().reasonFor(config.id())->pinnedOnFirstUse, certificateOf("unit"));

    // Later cycles check against the pin and write nothing more.
    runOneCycle();
    EXPECT_EQ(monitor->shownStatus(config.id()), ConfigMonitorStatus::ok);
    EXPECT_EQ(secureStore.writesTo(store_keys::certificatePinKey(config.id())).size(), 1);
}

TEST_F(CertificatePinCycle, AnotherKeyAtAPinnedUnitsAddressIsItsOwnStatusAndHearsNothing) {
    const Configuration config = overHttps(addUnit(true, 1, unitServing("unit")), provider);
    switchMonitoring(true);
    runOneCycle();
    ASSERT_TRUE(storedPin(config));

    // Another machine answers at the unit's address and port with a key of its own.
    units.back()->stop();
    sim::UnitSimulator impostor(unitServing("unit-other"));
    impostor.start(int(config.port()));
    runOneCycle();
    EXPECT_EQ(monitor->shownStatus(config.id()), ConfigMonitorStatus::certificateChanged);
    EXPECT_EQ(monitor->probeReasons().reasonFor(config.id())->failure.kind,
              UnitFailureKind::certificateChanged);
    EXPECT_TRUE(impostor.requests().empty()); // neither the probe nor the alert fetch went out
    EXPECT_EQ(storedPin(config)->certificate, certificateOf("unit"));
    impostor.stop();
}

TEST_F(CertificatePinCycle, ADeletedSystemTakesItsPinAlong) {
    const Configuration config = overHttps(addUnit(false, 0, unitServing("unit")), provider);
    switchMonitoring(true);
    runOneCycle();
    ASSERT_TRUE(storedPin(config));
    provider.removeConfiguration(config.id());
    EXPECT_TRUE(waitUntil([&] { return !secureStore.contains(store_keys::certificatePinKey(config.id())); }));
}

TEST_F(CertificatePinCycle, AnExportHoldsNoPinAndAnImportedSystemIsPinnedOnFirstUse) {
    const Configuration config = overHttps(addUnit(false, 0, unitServing("unit")), provider);
    switchMonitoring(true);
    runOneCycle();
    ASSERT_TRUE(storedPin(config));

    QTemporaryDir folder;
    FakeFileDialogs dialogs;
    dialogs.savePath = folder.filePath(QStringLiteral("config.nbr"));
    dialogs.openPath = dialogs.savePath;
    ConfigFileActions actions(provider, dialogs, {});
    QCoro::waitFor(actions.exportConfig());
    QFile file(*dialogs.savePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray exported = file.readAll();
    EXPECT_FALSE(exported.contains(certificateOf("unit").publicKeySha256.toHex()));
    EXPECT_FALSE(exported.contains(certificateOf("unit").fingerprintSha256.toHex()));

    // Imported again at the same desk, the system keeps its pin: no first use to take over.
    QCoro::waitFor(actions.importConfig());
    ASSERT_EQ(provider.configurations().size(), 1);
    ASSERT_TRUE(waitForQueuedWork());
    ASSERT_TRUE(storedPin(config));
    EXPECT_EQ(storedPin(config)->certificate, certificateOf("unit"));

    // At a desk that does not know the system, nothing is pinned until the first good probe.
    provider.removeConfiguration(config.id());
    ASSERT_TRUE(waitUntil([&] { return !storedPin(config); }));
    QCoro::waitFor(actions.importConfig());
    ASSERT_EQ(provider.configurations().size(), 1);
    const Configuration imported = provider.configurations().first();
    ASSERT_TRUE(waitForQueuedWork());
    ASSERT_FALSE(storedPin(imported));
    runOneCycle();
    EXPECT_EQ(monitor->shownStatus(imported.id()), ConfigMonitorStatus::ok);
    ASSERT_TRUE(storedPin(imported));
    EXPECT_EQ(storedPin(imported)->certificate, certificateOf("unit"));
}

} // namespace
} // namespace nubrela::testing
