// A unit's certificate is judged once per address, certificate, trust and roots, and the roots are
// read once per process: a resumed session costs no reading of the system's root store.
#include "app/service/certificate_verdicts.h"
#include "app/service/system_roots.h"
#include "app/service/tls_session_cache.h"
#include "app/service/unit_web_service.h"

#include "tests/integration/service/sim_unit.h"
#include "tests/support/test_certificates.h"

#include <QCoroTask>
#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

using testing::certificateFile;
using testing::SimUnit;
using testing::unitServing;

// Checks certificate trust at three levels: chains verified against hand-made and current root
// stores, the set of remembered verdicts on its own, and whole probes of a simulated unit over
// resumed TLS sessions. The verdict tests tell a remembered answer from a fresh one by how far
// judgements() moves, not by the verdict returned. The probe tests use the process-wide session
// cache and verdict set, so their fixture empties both around a test. They first make one full
// handshake, which leaves the session that later probes resume. The count of root readings is
// process-wide too and is compared with exactly 1.
QSslCertificate certificateNamed(const char *name) {
    const auto found = QSslCertificate::fromPath(QString::fromStdString(certificateFile(name, ".crt")));
    return found.isEmpty() ? QSslCertificate() : found.first();
}

TEST(SystemRootsVerification, AChainVerifiesOnlyFromItsRootsAndOnlyForTheNamesItHolds) {
    const QSslCertificate authority = certificateNamed("unit-ca");
    const QSslCertificate issued = certificateNamed("unit-signed");
    const QSslCertificate selfSigned = certificateNamed("unit");
    // A file that cannot be read yields a null certificate, with which the rows expecting false
    // could pass for the wrong reason.
    ASSERT_FALSE(authority.isNull());
    ASSERT_FALSE(issued.isNull());
    const SystemRoots trusting({authority});
    const SystemRoots empty({});
    struct Case {
        const char *name;
        // A reference, so both stores must outlive the table; they are declared before it.
        const SystemRoots &roots;
        QList<QSslCertificate> chain;
        const char *host;
        bool verified;
    };
    // clang-format off
    const Case cases[] = {
        {"issued, by its name",            trusting, {issued},            "localhost",   true},
        {"issued, by its address",         trusting, {issued},            "127.0.0.1",   true},
        {"issued, with its authority",     trusting, {issued, authority}, "localhost",   true},
        {"issued, another address",        trusting, {issued},            "127.0.0.2",   false},
        {"issued, another name",           trusting, {issued},            "example.org", false},
        {"issued, no host to check",       trusting, {issued},            "",            false},
        {"self-signed",                    trusting, {selfSigned},        "127.0.0.1",   false},
        {"issued, its authority untrusted", empty,   {issued},            "localhost",   false},
        {"no certificate",                 trusting, {},                  "localhost",   false},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(c.roots.verifies(c.chain, QString::fromLatin1(c.host)), c.verified) << c.name;
}

TEST(SystemRootsVerification, TheProgramsOwnRootsCountAndTheirChangeIsNewRoots) {
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    const auto plain = SystemRoots::current();
    EXPECT_EQ(SystemRoots::current(), plain) << "the same roots, the same store";
    // Starts from a copy of the default, so the added authority joins the roots already there
    // instead of replacing them.
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(QString::fromStdString(certificateFile("unit-ca", ".crt")));
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto withAuthority = SystemRoots::current();
    // The default configuration is process-wide: it is put back once the second store is taken, so
    // the checks below and later tests see the original roots. The store already held keeps the
    // authority.
    QSslConfiguration::setDefaultConfiguration(before);
    EXPECT_NE(withAuthority->generation(), plain->generation());
    EXPECT_TRUE(withAuthority->verifies({certificateNamed("unit-signed")}, QStringLiteral("localhost")));
    // The same certificate passed one statement earlier, so this refusal comes from the roots
    // having gone back, not from a file that failed to load.
    EXPECT_FALSE(
        SystemRoots::current()->verifies({certificateNamed("unit-signed")}, QStringLiteral("localhost")));
    // Four calls of current() over two different sets of roots still add up to one reading.
    EXPECT_EQ(SystemRoots::timesRead(), 1) << "the system's roots are read once, whatever the program adds";
}

// Works on a set of its own rather than the shared one, so the counts start from zero in each
// test.
class Verdicts : public ::testing::Test {
protected:
    void SetUp() override { verdicts.clear(); }

    // The callback runs when no remembered verdict fits, and judgements() shows whether it did.
    // Its fixed result does not matter here. The default validity, a year ahead, keeps expiry out
    // of tests about other things.
    CertificateCheck judge(const VerdictKey &key, const QDateTime &validUntil = far()) {
        return verdicts.judged(key, validUntil, [] {
            return CertificateCheck{CertificateVerdict::firstUse, {}};
        });
    }
    static QDateTime far() { return QDateTime::currentDateTimeUtc().addYears(1); }
    static VerdictKey base() {
        return {QStringLiteral("unit.example"), 443, true, QByteArray(32, 'f'), CertificateTrust{}, 1};
    }

    CertificateVerdicts verdicts;
};

TEST_F(Verdicts, ACertificateIsJudgedAgainWheneverAnythingItWasJudgedByChanges) {
    judge(base());
    judge(base());
    // Host names match whatever their letter case, so this third call finds the verdict of the
    // first.
    VerdictKey sameHostOtherCase = base();
    sameHostOtherCase.host = QStringLiteral("UNIT.example");
    judge(sameHostOtherCase);
    EXPECT_EQ(verdicts.judgements(), 1u) << "the same key, judged once";

    struct Case {
        const char *name;
        // A plain function pointer is enough because the lambdas below capture nothing. Each row
        // alters one field of a fresh base key.
        void (*change)(VerdictKey &);
    };
    const Case cases[] = {
        {"another host", [](VerdictKey &k) { k.host = QStringLiteral("other.example"); }},
        {"another port", [](VerdictKey &k) { k.port = 8443; }},
        {"not the configured unit", [](VerdictKey &k) { k.isConfiguredUnit = false; }},
        {"another certificate", [](VerdictKey &k) { k.fingerprintSha256 = QByteArray(32, 'e'); }},
        {"a key pinned since",
         [](VerdictKey &k) { k.trust = CertificateTrust::pinned(QByteArray(32, 'k')); }},
        {"another key pinned",
         [](VerdictKey &k) { k.trust = CertificateTrust::pinned(QByteArray(32, 'j')); }},
        {"no longer pinned on first use", [](VerdictKey &k) { k.trust = CertificateTrust::verifiedOnly(); }},
        {"other roots", [](VerdictKey &k) { k.rootsGeneration = 2; }},
    };
    // The base key's judgement above is already counted: the first row raises the count to 2 and
    // the eighth to 9. The rows must therefore differ from the base and from one another.
    quint64 expected = 1;
    for (const Case &c : cases) {
        VerdictKey key = base();
        c.change(key);
        judge(key);
        EXPECT_EQ(verdicts.judgements(), ++expected) << c.name;
        judge(key);
        EXPECT_EQ(verdicts.judgements(), expected) << c.name << ", the second time";
    }
}

TEST_F(Verdicts, AVerdictLastsOnlyWhileItsCertificateIsValid) {
    // Already over by a second, so the first verdict cannot serve the second call.
    const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-1);
    judge(base(), past);
    judge(base(), past);
    EXPECT_EQ(verdicts.judgements(), 2u);
}

TEST_F(Verdicts, TheSetKeepsAtMostItsLimitAndDropsTheOldestFirst) {
    // One key more than the set holds, so storing the last pushes out port 1. The keys stay
    // distinct as long as the limit plus one fits in 16 bits.
    for (int port = 1; port <= int(CertificateVerdicts::kMaxVerdicts) + 1; ++port) {
        VerdictKey key = base();
        key.port = quint16(port);
        judge(key);
    }
    const quint64 filled = verdicts.judgements();
    VerdictKey newest = base();
    newest.port = quint16(CertificateVerdicts::kMaxVerdicts + 1);
    // Asked before the oldest: this is a hit and stores nothing, while judging port 1 again adds
    // to a full set.
    judge(newest);
    EXPECT_EQ(verdicts.judgements(), filled) << "the newest is kept";
    VerdictKey oldest = base();
    oldest.port = 1;
    judge(oldest);
    EXPECT_EQ(verdicts.judgements(), filled + 1) << "the oldest went";
}

class ResumedSessions : public ::testing::Test {
protected:
    void SetUp() override {
        TlsSessionCache::shared().clear();
        CertificateVerdicts::shared().clear();
    }
    void TearDown() override { SetUp(); }

    // Returns void because the ASSERT macros need it. Requires a resumed session, so the first
    // contact with a unit cannot go through here and the tests make it directly.
    static void probe(const SimUnit &unit, const CertificateTrust &trust) {
        ASSERT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), testing::loopbackDurations(), trust)),
                  ConfigMonitorStatus::ok);
        ASSERT_TRUE(unit.sim->requests().back().tlsSessionResumed);
    }
};

// The simulated unit's certificate names the address it is reached at, as a real unit's often
// does: the resumed sessions take the path that verifies against the roots.
TEST_F(ResumedSessions, AreNotJudgedAgainUnderTheSameTrust) {
    SimUnit unit(unitServing("unit"));
    const CertificateTrust firstUse{};
    ASSERT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), testing::loopbackDurations(), firstUse)),
              ConfigMonitorStatus::ok);
    // Read after the full handshake, whose own judgement is thereby left out of the comparison.
    const quint64 before = CertificateVerdicts::shared().judgements();
    for (int i = 0; i < 3; ++i) probe(unit, firstUse);
    EXPECT_EQ(CertificateVerdicts::shared().judgements(), before) << "the full handshake's decision stands";

    // Pinned since: judged once more under the pin, then not again.
    const CertificateTrust pinned = CertificateTrust::pinned(testing::certificateOf("unit").publicKeySha256);
    // The change of trust does not cost the session: probe still insists on resumption under the
    // pin.
    for (int i = 0; i < 3; ++i) probe(unit, pinned);
    EXPECT_EQ(CertificateVerdicts::shared().judgements(), before + 1);
}

TEST_F(ResumedSessions, ReadTheSystemsRootsAtMostOncePerProcess) {
    SimUnit unit(unitServing("unit"));
    const CertificateTrust firstUse{};
    ASSERT_EQ(QCoro::waitFor(probeConfigOnce(unit.config(), testing::loopbackDurations(), firstUse)),
              ConfigMonitorStatus::ok);
    const quint64 before = CertificateVerdicts::shared().judgements();
    for (int i = 0; i < 3; ++i) {
        // Nothing remembered: each resumed session's certificate is verified against the roots.
        CertificateVerdicts::shared().clear();
        probe(unit, firstUse);
    }
    // Three clearings give three judgements, which also relies on clear() forgetting the verdicts
    // but not resetting the count.
    EXPECT_EQ(CertificateVerdicts::shared().judgements(), before + 3);
    // An absolute count, not a difference, so it holds whether this test runs alone or after
    // others in the same process.
    EXPECT_EQ(SystemRoots::timesRead(), 1);
}

} // namespace
} // namespace nubrela
