// A unit whose certificate changed: the tap shows the old and the new fingerprints and opens no
// console; the new certificate is trusted only when the operator says so and passes the lock.
#include "home_fixture.h"

#include "app/models/certificate_trust.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/pin_provider.h"
#include "app/service/certificate_decision.h"
#include "tests/support/test_certificates.h"

namespace nubrela::testing {
namespace {

using sim::RequestKind;

// Room for TLS handshakes on a loaded machine; nothing waits for these limits.
Durations tlsDurations() {
    // Only the two request limits grow; the other limits keep the fixture's short values, so waits
    // that have nothing to do with TLS stay short.
    Durations durations = shortDurations();
    durations.statusRequestLimit = 10s;
    durations.validationRequestLimit = 10s;
    return durations;
}

// Gives both tests a unit whose pinned key is not the one it serves, and a way to read the pin
// back, so a test can tell a replaced pin from a kept one by its key hash.
class HomeCertificate : public HomeFixture {
protected:
    HomeCertificate()
        : HomeFixture(tlsDurations()) {}

    // A system pinned to the "unit" certificate whose address now answers with "unit-other".
    Configuration changedUnit() {
        const Configuration plain = addUnit(false, unitServing("unit-other"));
        const Configuration config = plain.copyWith({.useHttps = true});
        provider().updateConfiguration(config);
        // Pins a certificate that the unit does not serve, so the mismatch exists before the first
        // connection and no earlier handshake is needed to set it up.
        QCoro::waitFor(pins().pin(config, certificateOf("unit")));
        return config;
    }
    CertificatePins &pins() { return provider().certificatePins(); }
    // With no pin the result is an empty array, which equals no SHA-256, so a lost pin fails the
    // comparisons instead of passing them.
    QByteArray pinnedKey(const Configuration &config) {
        const auto pin = QCoro::waitFor(pins().pinOf(config));
        return pin ? pin->certificate.publicKeySha256 : QByteArray();
    }
};

// Two gates stand in a row here: the confirmation, then the lock. The pin is replaced in three of
// the eight rows, those that say yes with no lock, the right PIN or a recognised finger. The last
// row has the right PIN at hand and still keeps the old certificate, since the operator said no.
TEST_F(HomeCertificate, TheNewCertificateIsTrustedOnlyOnConfirmationAndPastTheLock) {
    enum class Lock { none, pinRight, pinWrong, pinCancelled, fingerRecognised, fingerRefused };
    struct Case {
        const char *name;
        bool trustNew;
        Lock lock;
        bool replaced;
    };
    // clang-format off
    const Case cases[] = {
        {"the operator says no",              false, Lock::none,             false},
        {"yes, no lock set",                  true,  Lock::none,             true},
        {"yes, the right PIN",                true,  Lock::pinRight,         true},
        {"yes, a wrong PIN",                  true,  Lock::pinWrong,         false},
        {"yes, the PIN dialog cancelled",     true,  Lock::pinCancelled,     false},
        {"yes, the finger recognised",        true,  Lock::fingerRecognised, true},
        {"yes, the finger not recognised",    true,  Lock::fingerRefused,    false},
        {"no, with a PIN set",                false, Lock::pinRight,         false},
    };
    // clang-format on
    openHome();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new unit for each row, so a pin replaced in one row cannot decide the next.
        const Configuration config = changedUnit();
        // The services and preferences outlive a row, so the PIN and the biometric setting are
        // cleared before the row sets up its own lock.
        QCoro::waitFor(services.pins().removePin());
        platform.preferences.seed(store_keys::biometricLoginEnabled, false);
        if (c.lock == Lock::pinRight || c.lock == Lock::pinWrong || c.lock == Lock::pinCancelled)
            QCoro::waitFor(services.pins().setPin(QStringLiteral("246810")));
        // The stored PIN is 246810, so 135790 is a wrong entry and nullopt a cancelled dialog. The
        // rows without a PIN also get nullopt, so an unexpected PIN question could not be answered
        // rightly.
        dialogs.setPinAnswer = c.lock == Lock::pinRight   ? std::optional(QStringLiteral("246810"))
                               : c.lock == Lock::pinWrong ? std::optional(QStringLiteral("135790"))
                                                          : std::nullopt;
        // No PIN is stored in the finger rows, so the biometric answer is what decides them.
        if (c.lock == Lock::fingerRecognised || c.lock == Lock::fingerRefused) {
            platform.preferences.seed(store_keys::biometricLoginEnabled, true);
            platform.biometric.succeeds = c.lock == Lock::fingerRecognised;
        }
        dialogs.confirmAnswer = c.trustNew;
        // The dialog record grows from row to row, so this count is also the index of the first
        // dialog that the coming tap shows.
        const auto dialogsBefore = dialogs.shown().size();
        const auto pushesBefore = navigator.calls().size();

        QCoro::waitFor(home->openConfiguration(config));

        ASSERT_GT(dialogs.shown().size(), dialogsBefore);
        const auto &asked = dialogs.shown().at(dialogsBefore);
        EXPECT_EQ(asked.kind, QStringLiteral("confirm"));
        EXPECT_EQ(asked.title, tr("certificate_changed_title"));
        EXPECT_TRUE(asked.text.contains(colonHex(certificateOf("unit").fingerprintSha256)));
        EXPECT_TRUE(asked.text.contains(colonHex(certificateOf("unit-other").fingerprintSha256)));
        EXPECT_EQ(asked.buttons, (QStringList{tr("keep_old_certificate"), tr("trust_new_certificate")}));
        // Read back through the pin store rather than judged by the screen, because a refusal must
        // leave the old pin in place and not just keep the console shut.
        EXPECT_EQ(pinnedKey(config),
                  (c.replaced ? certificateOf("unit-other") : certificateOf("unit")).publicKeySha256);
        if (c.replaced) {
            // Trusted now: the check runs again with the new pin, and the console opens.
            EXPECT_EQ(units.back()->requests(RequestKind::status).size(), 1u);
            ASSERT_EQ(navigator.calls().size(), pushesBefore + 1);
            EXPECT_EQ(navigator.topScreen(), QStringLiteral("WebConsoleScreen"));
            // Goes back to the home screen, so the next row starts from the same depth.
            navigator.popTop();
        } else {
            // Asked without a kind, so a request of another sort than status would be caught as
            // well.
            EXPECT_TRUE(units.back()->requests().empty()) << "nothing was sent to the new key";
            EXPECT_EQ(navigator.calls().size(), pushesBefore) << "no console";
        }
    }
}

// Two https units share one polling cycle: one is pinned to a key it no longer serves, the other
// has no pin yet. The first must turn to the changed status, while the second gets its pin from
// this first contact and stays ok.
TEST_F(HomeCertificate, TheCardSaysCertificateChangedAndTheFirstPinOnce) {
    const Configuration changed = changedUnit();
    const Configuration fresh = addUnit(false, unitServing("unit")).copyWith({.useHttps = true});
    provider().updateConfiguration(fresh);
    switchMonitoring(true);
    openHome();
    runOneCycle();
    const auto cardOf = [this](const Configuration &config) {
        for (const HomeCard &card : home->cards()->cards())
            if (card.configId == config.id()) return card;
        // A card that is not found comes back as a default one, so the expectations fail with a
        // message instead of reading outside the list.
        return HomeCard{};
    };
    EXPECT_EQ(cardOf(changed).status, ConfigMonitorStatus::certificateChanged);
    EXPECT_TRUE(cardOf(changed).statusReason.startsWith(tr("status_certificate_changed")));
    EXPECT_TRUE(cardOf(changed).statusReason.contains(tr("reason_certificate_changed")));
    EXPECT_EQ(cardOf(fresh).status, ConfigMonitorStatus::ok);
    // Compared whole, so the note on the new pin is all that the ok card says.
    EXPECT_EQ(cardOf(fresh).statusReason,
              tr("certificate_pinned_note").arg(colonHex(certificateOf("unit").fingerprintSha256)));
    EXPECT_EQ(pinnedKey(fresh), certificateOf("unit").publicKeySha256);
}

} // namespace
} // namespace nubrela::testing
