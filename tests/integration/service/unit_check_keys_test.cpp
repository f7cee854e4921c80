// nubrela-unit-check checks the unit's key as the program does: against a pin given or a profile's
// pin, and an unverified certificate without one only when trusted on first use. A key refused
// hears nothing: the unit's request log stays empty, so no login and no Basic credentials left.
#include "app/models/json_text.h"
#include "app/platform/keychain_secure_store.h"
#include "app/platform/profile.h"
#include "app/providers/certificate_pins.h"

#include "tests/integration/service/sim_unit.h"
#include "tests/integration/service/unit_check_run.h"
#include "tests/support/test_certificates.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <variant>

namespace nubrela {
namespace {

using testing::certificateOf;
using testing::CheckRun;
using testing::runCheck;
using testing::SimUnit;
using testing::unitServing;

const QString kProfile = QStringLiteral("unitcheck");

// The unit's own certificate and login, and the web server's Basic credentials beside them.
struct KeyedUnit {
    explicit KeyedUnit(const char *served)
        : unit([served] {
            sim::UnitOptions options = unitServing(served);
            options.basicAuth = std::pair{std::string("web"), std::string("secret")};
            return options;
        }()) {}

    Configuration config() const {
        return unit.config({.id = QStringLiteral("unit-check-keys"),
                            .enableWebServerAuth = true,
                            .webServerUsername = QStringLiteral("web"),
                            .webServerPassword = QStringLiteral("secret")});
    }

    SimUnit unit;
};

// The profile's pin for the record, written as the program writes it; none when pinned is null.
void storeProfilePin(const Configuration &config, const char *pinned) {
    KeychainSecureStore store(std::get<Profile>(Profile::named(kProfile)).secureStoreServiceName());
    CertificatePins pins(store);
    const bool stored = pinned ? QCoro::waitFor(pins.pin(config, certificateOf(pinned)))
                               : QCoro::waitFor(pins.forget(config.id()));
    ASSERT_TRUE(stored) << "the private session's keyring did not answer";
}

QString colonKey(const char *name) {
    return colonHex(certificateOf(name).publicKeySha256);
}

TEST(UnitCheckKeys, OnlyThePinnedOrTrustedKeyHearsAnything) {
    const QString unitKey = colonKey("unit");
    struct Case {
        const char *name;
        const char *served;
        QStringList options;
        const char *profilePin; // stored for the record before the run; null: none
        int exitCode;
        QByteArray line;      // of every operation when refused, of validate-status otherwise
        QStringList onStderr; // each appears on standard error
    };
    const QStringList byProfile{QStringLiteral("--profile"), kProfile};
    const QStringList firstUse{QStringLiteral("--trust-on-first-use")};
    // clang-format off
    const Case cases[] = {
        {"the pin given",                   "unit",       {QStringLiteral("--pin"), unitKey},                   nullptr,      0, "ok", {}},
        {"the pin given, bare lower case",  "unit",       {QStringLiteral("--pin"), unitKey.toLower().remove(u':')}, nullptr, 0, "ok", {}},
        {"another key than the pin given",  "unit-other", {QStringLiteral("--pin"), unitKey},                   nullptr,      1, "certificateChanged", {unitKey, colonKey("unit-other")}},
        {"the profile's pin",               "unit",       byProfile,                                            "unit",       0, "ok", {}},
        {"another key than the profile's",  "unit-other", byProfile,                                            "unit",       1, "certificateChanged", {unitKey, colonKey("unit-other")}},
        {"first use does not beat a pin",   "unit-other", byProfile + firstUse,                                 "unit",       1, "certificateChanged", {unitKey, colonKey("unit-other")}},
        {"no pin, self-signed",             "unit",       {},                                                   nullptr,      1, "certificateUnverified", {unitKey, QStringLiteral("--trust-on-first-use")}},
        {"a profile without a pin for it",  "unit",       byProfile,                                            nullptr,      1, "certificateUnverified", {unitKey}},
        {"trusted on first use",            "unit-other", firstUse,                                             nullptr,      0, "ok", {QStringLiteral("trusted on first use"), colonKey("unit-other"), colonHex(certificateOf("unit-other").fingerprintSha256)}},
        {"first use, the profile has none", "unit",       byProfile + firstUse,                                 nullptr,      0, "ok", {unitKey}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyedUnit keyed(c.served);
        const Configuration config = keyed.config();
        storeProfilePin(config, c.profilePin);
        const QByteArray record = compactJsonUtf8(config.toJson());
        const bool refused = c.exitCode != 0;
        // A refusal holds for every operation; an accepted key is shown by the form's own check.
        const QStringList operations =
            refused ? QStringList{QStringLiteral("reachable"),       QStringLiteral("validate-status"),
                                  QStringLiteral("validate-alerts"), QStringLiteral("probe"),
                                  QStringLiteral("probe-retry"),     QStringLiteral("check"),
                                  QStringLiteral("fetch-alerts")}
                    : QStringList{QStringLiteral("validate-status")};
        for (const QString &operation : operations) {
            SCOPED_TRACE(operation.toStdString());
            keyed.unit.sim->clearRequests();
            const CheckRun run = runCheck(c.options + QStringList{operation}, record);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
            EXPECT_EQ(run.out, QByteArray(c.line + '\n')) << run.err.constData();
            for (const QString &text : c.onStderr) {
                EXPECT_TRUE(run.err.contains(text.toLatin1())) << text.toStdString() << " not in\n"
                                                               << run.err.constData();
            }
            if (c.onStderr.isEmpty()) {
                EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
            }
            EXPECT_EQ(keyed.unit.sim->requests().empty(), refused);
        }
    }
}

} // namespace
} // namespace nubrela
