// Trust on first use: an unverified certificate is accepted only when its key is the one pinned
// for the unit, and another key at the unit's address is refused before anything is sent.
#include "app/service/certificate_decision.h"
#include "app/service/tls_session_cache.h"
#include "app/service/unit_web_service.h"

#include "tests/integration/service/sim_unit.h"
#include "tests/support/test_certificates.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <functional>

namespace nubrela {
namespace {

using testing::certificateFile;
using testing::certificateOf;
using testing::SimUnit;
using testing::unitServing;

// What openssl itself prints for a certificate file, through a shell pipeline.
QByteArray openssl(const QString &pipeline) {
    // Only standard output is returned. A pipeline that cannot start or prints nothing yields an
    // empty array, which cannot end with the digest the caller looks for, so the comparison fails
    // instead of passing unnoticed.
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), pipeline});
    shell.waitForFinished(30'000);
    return shell.readAllStandardOutput().trimmed();
}

// The system's roots with the test authority added, for the test's lifetime.
class TrustsTestAuthority {
public:
    // The default configuration belongs to the whole process. The old one is copied first and put
    // back by the destructor, so other tests do not inherit the added authority.
    TrustsTestAuthority()
        : m_before(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = m_before;
        trusting.addCaCertificates(QString::fromStdString(certificateFile("unit-ca", ".crt")));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustsTestAuthority() { QSslConfiguration::setDefaultConfiguration(m_before); }

private:
    QSslConfiguration m_before;
};

// Room for TLS handshakes on a loaded machine; nothing waits for these limits.
Durations tlsDurations() {
    Durations durations = testing::loopbackDurations();
    durations.statusRequestLimit = std::chrono::seconds(10);
    durations.validationRequestLimit = std::chrono::seconds(10);
    return durations;
}

class CertificatePin : public ::testing::Test {
protected:
    // The session cache is shared by the whole process. A ticket left by another test could turn a
    // full handshake into a resumed one, so it is emptied on both sides of each test.
    void SetUp() override { TlsSessionCache::shared().clear(); }
    void TearDown() override { TlsSessionCache::shared().clear(); }
};

// Compares the code's two digests with an independent computation. The key digest covers the DER
// public key and is what a pin holds; the fingerprint covers the whole certificate.
TEST_F(CertificatePin, TheKeyDigestAndFingerprintAreWhatOpensslComputes) {
    for (const char *name : {"unit", "unit-other", "unit-signed"}) {
        SCOPED_TRACE(name);
        const QString file = QString::fromStdString(certificateFile(name, ".crt"));
        const PresentedCertificate presented = certificateOf(name);
        ASSERT_FALSE(presented.isEmpty());
        // The first command extracts the public key, the second converts it to DER and the third
        // hashes it. The last one prints a label before the hex digits, so only the end of the
        // line is compared.
        const QByteArray spki = openssl(QStringLiteral("openssl x509 -in '%1' -pubkey -noout | openssl pkey "
                                                       "-pubin -outform der | openssl dgst -sha256 -hex")
                                            .arg(file));
        EXPECT_TRUE(spki.endsWith(presented.publicKeySha256.toHex())) << spki.toStdString();
        const QByteArray fingerprint =
            openssl(QStringLiteral("openssl x509 -in '%1' -noout -fingerprint -sha256").arg(file));
        // The leading equals sign anchors the comparison at the start of the printed value, so a
        // fingerprint that was cut short would not match.
        EXPECT_TRUE(fingerprint.endsWith(QByteArray("=" + colonHex(presented.fingerprintSha256).toLatin1())))
            << fingerprint.toStdString();
    }
    // The pin tests serve one of these certificates against a pin on the other; with equal keys
    // they would show nothing.
    EXPECT_NE(certificateOf("unit").publicKeySha256, certificateOf("unit-other").publicKeySha256);
}

// Each operation that talks to a unit, with whether its request went out and the certificate.
struct PinnedOperation {
    const char *name;
    // Runs the operation to its end. The bool is true only if the operation got the answer it
    // wanted, which stands for the request having gone out, so the unit has to be set up to answer
    // well.
    std::function<std::pair<bool, CertificateCheck>(const Configuration &, const CertificateTrust &)> run;
};

// The operations return different outcome types; each entry reduces its own to the common pair.
// The durations are captured by value because the lambdas outlive this function.
std::vector<PinnedOperation> everyPinnedOperation() {
    const Durations durations = tlsDurations();
    return {
        {"probe",
         [durations](const Configuration &config, const CertificateTrust &trust) {
             const ProbeOutcome probe = QCoro::waitFor(probeOutcomeOnce(config, durations, trust));
             return std::pair{probe.status == ConfigMonitorStatus::ok, probe.certificate};
         }},
        {"alert fetch",
         [durations](const Configuration &config, const CertificateTrust &trust) {
             const AlertFetchOutcome fetched =
                 QCoro::waitFor(fetchRecentAlertsChecked(config, durations, trust));
             return std::pair{fetched.answered, fetched.certificate};
         }},
        {"console check",
         [durations](const Configuration &config, const CertificateTrust &trust) {
             const CheckOutcome check = QCoro::waitFor(checkSystemOutcome(config, durations, trust));
             return std::pair{check.outcome == SystemCheckOutcome::ok, check.certificate};
         }},
        {"form's reachability check",
         [durations](const Configuration &config, const CertificateTrust &trust) {
             const ReachOutcome reach = QCoro::waitFor(reachUnit(config, durations, trust));
             return std::pair{reach.reachable, reach.certificate};
         }},
        {"form's status check",
         [durations](const Configuration &config, const CertificateTrust &trust) {
             const ValidationOutcome<NbrValidationResult> validated =
                 QCoro::waitFor(validateNbrWebServiceChecked(config, durations, trust));
             return std::pair{validated.result == NbrValidationResult::ok, validated.certificate};
         }},
        {"form's alert service check",
         [durations](const Configuration &config, const CertificateTrust &trust) {
             const ValidationOutcome<GetAlertValidationResult> validated =
                 QCoro::waitFor(validateGetAlertWebServiceChecked(config, durations, trust));
             return std::pair{validated.result == GetAlertValidationResult::ok, validated.certificate};
         }},
    };
}

// Runs each kind of trust against each operation. A certificate verified by an authority is
// accepted even when the pin names another key; the pin decides only for unverified ones. Without
// a pin, the default trust accepts an unverified key as first use, while verifiedOnly refuses it
// as unknown.
TEST_F(CertificatePin, EveryOperationAcceptsOnlyWhatItsTrustAllows) {
    // Has to be in place before any connection is made, or the certificate signed by the test
    // authority would not verify.
    const TrustsTestAuthority authority;
    const QByteArray unitKey = certificateOf("unit").publicKeySha256;
    struct Case {
        const char *name;
        const char *served;
        CertificateTrust trust;
        bool sent;
        CertificateVerdict verdict;
    };
    // clang-format off
    const Case cases[] = {
        {"the pinned key",                         "unit",        CertificateTrust::pinned(unitKey), true,  CertificateVerdict::pinned},
        {"another key at the pinned address",      "unit-other",  CertificateTrust::pinned(unitKey), false, CertificateVerdict::changed},
        {"a verified certificate, nothing pinned", "unit-signed", CertificateTrust::verifiedOnly(),  true,  CertificateVerdict::verified},
        {"a verified certificate, another pin",    "unit-signed", CertificateTrust::pinned(unitKey), true,  CertificateVerdict::verified},
        {"no pin yet, first use",                  "unit-other",  CertificateTrust{},                true,  CertificateVerdict::firstUse},
        {"no pin, the operator asked first",       "unit",        CertificateTrust::verifiedOnly(),  false, CertificateVerdict::unknown},
    };
    // clang-format on
    for (const Case &c : cases) {
        SimUnit unit(unitServing(c.served));
        unit.sim->addAlert({{"description", "smoke"}});
        for (const PinnedOperation &operation : everyPinnedOperation()) {
            SCOPED_TRACE(std::string(c.name) + ", " + operation.name);
            // The operations of a case share one unit, so without this the second one could resume
            // the session of the first instead of going through a full handshake.
            TlsSessionCache::shared().clear();
            // The check for an empty request list below must speak of this operation alone, not of
            // those run before it.
            unit.sim->clearRequests();
            const auto [sent, certificate] = operation.run(unit.config(), c.trust);
            EXPECT_EQ(sent, c.sent);
            EXPECT_EQ(certificate.verdict, c.verdict) << toString(certificate.verdict).toStdString();
            // The presented certificate is reported for refused connections too, so a caller can
            // still show which key was met.
            EXPECT_EQ(certificate.presented, certificateOf(c.served));
            // A refused key hears nothing at all: no request, so no login and no Basic header.
            EXPECT_EQ(unit.sim->requests().empty(), !c.sent);
        }
    }
}

// The changed key has to come through the retrying probe as a result of its own, both as status
// and as failure kind, and the console check must report it too.
TEST_F(CertificatePin, AChangedKeyIsItsOwnResultNotUnreachable) {
    SimUnit unit(unitServing("unit-other"));
    const auto trust = CertificateTrust::pinned(certificateOf("unit").publicKeySha256);
    const auto durations = tlsDurations();
    const ProbeOutcome probe = QCoro::waitFor(probeOutcomeWithRetry(unit.config(), durations, trust));
    EXPECT_EQ(probe.status, ConfigMonitorStatus::certificateChanged);
    EXPECT_EQ(probe.failure.kind, UnitFailureKind::certificateChanged);
    EXPECT_EQ(QCoro::waitFor(checkSystemStatus(unit.config(), durations, trust)),
              SystemCheckOutcome::certificateChanged);
    EXPECT_TRUE(unit.sim->requests().empty());
}

TEST_F(CertificatePin, TheBaseRequestWithWebServerCredentialsIsNotSentToAnotherKey) {
    // The unit asks for the very credentials the configuration holds, so a refusal here can only
    // come from the key and not from the login.
    sim::UnitOptions options = unitServing("unit-other");
    options.basicAuth = std::pair{std::string("web"), std::string("secret")};
    SimUnit unit(options);
    const Configuration config = unit.config({.enableWebServerAuth = true,
                                              .webServerUsername = QStringLiteral("web"),
                                              .webServerPassword = QStringLiteral("secret")});
    const auto trust = CertificateTrust::pinned(certificateOf("unit").publicKeySha256);
    // Elsewhere any HTTP answer makes a unit reachable. Here the connection is dropped before the
    // request, so there is none to count.
    EXPECT_FALSE(QCoro::waitFor(isSystemReachable(config, tlsDurations(), trust)));
    EXPECT_TRUE(unit.sim->requests().empty());
}

// Covers two separate barriers: the cache, which hands out a ticket only under a matching pin, and
// the check of the certificate that a resumed session carries.
TEST_F(CertificatePin, ASessionResumedAfterTheKeyChangedIsRefused) {
    SimUnit unit(unitServing("unit"));
    const QString host = QStringLiteral("127.0.0.1");
    const auto durations = tlsDurations();
    const auto oldPin = CertificateTrust::pinned(certificateOf("unit").publicKeySha256);
    const auto newPin = CertificateTrust::pinned(certificateOf("unit-other").publicKeySha256);
    ASSERT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), durations, oldPin)), ConfigMonitorStatus::ok);
    // The first probe makes a full handshake and leaves a session in the cache; this second one is
    // there to use it.
    ASSERT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), durations, oldPin)), ConfigMonitorStatus::ok);
    // Without proof that resumption really takes place, the rest of the test could pass with
    // sessions never being reused.
    ASSERT_TRUE(unit.sim->requests().back().tlsSessionResumed);

    // The session was made with the old key: under the new pin it is not even offered.
    EXPECT_TRUE(TlsSessionCache::shared().ticketFor(host, quint16(unit.port), newPin).isEmpty());
    EXPECT_FALSE(TlsSessionCache::shared().ticketFor(host, quint16(unit.port), oldPin).isEmpty());

    // And were it offered and taken up, the certificate the session carries is checked all the
    // same: the resumed connection is refused before the request.
    const QByteArray ticket = TlsSessionCache::shared().ticketFor(host, quint16(unit.port), oldPin);
    // Files the old session under the other key's certificate, so that the cache will hand it out
    // for the new pin. This gets past the first barrier on purpose and leaves only the second to
    // refuse the connection.
    TlsSessionCache::shared().keep(host, quint16(unit.port), ticket,
                                   CertificateCheck{CertificateVerdict::pinned, certificateOf("unit-other")});
    // The earlier probes did send requests; they must be gone before the refused one is checked.
    unit.sim->clearRequests();
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), durations, newPin)),
              ConfigMonitorStatus::certificateChanged);
    EXPECT_TRUE(unit.sim->requests().empty());
    // A changed key leaves no session behind.
    EXPECT_TRUE(TlsSessionCache::shared().ticketFor(host, quint16(unit.port), newPin).isEmpty());
}

TEST_F(CertificatePin, AKeyChangeBehindAKeptSessionIsRefused) {
    SimUnit unit(unitServing("unit"));
    const auto durations = tlsDurations();
    const auto pin = CertificateTrust::pinned(certificateOf("unit").publicKeySha256);
    // This success leaves a session in the cache, which is deliberately not cleared before the
    // address changes hands.
    ASSERT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), durations, pin)), ConfigMonitorStatus::ok);
    // Another machine takes over the unit's address and port, with a key of its own.
    unit.sim->stop();
    sim::UnitSimulator impostor(unitServing("unit-other"));
    // The same port is needed because sessions are kept by host and port, and the configuration
    // still points there.
    impostor.start(unit.port);
    EXPECT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), durations, pin)),
              ConfigMonitorStatus::certificateChanged);
    EXPECT_TRUE(impostor.requests().empty());
    impostor.stop();
}

} // namespace
} // namespace nubrela
