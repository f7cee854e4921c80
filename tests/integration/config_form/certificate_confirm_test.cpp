// The form's checks and a unit's unverified certificate: the operator sees its fingerprint and
// subject before anything is sent, once, and the accepted certificate is pinned with the save.
#include "app/features/form/config_form_screen_state.h"
#include "app/platform/store_keys.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/testing/test_platform.h"
#include "app/service/certificate_decision.h"

#include "tests/support/test_certificates.h"
#include "unit_simulator.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSslConfiguration>
#include <QTest>
#include <gtest/gtest.h>

namespace nubrela {
namespace {

using testing::certificateFile;
using testing::certificateOf;
using namespace std::chrono_literals;

// A real configuration store and form over a test platform, facing a simulated unit. Members are
// built in the order of their declaration, and the factory holds on to the services, navigator and
// dialogs declared before it, so that order has to stay.
struct SecureFormFixture {
    // served: the certificate the unit serves HTTPS with; nullptr for plain HTTP. edited: the
    // stored system the form edits; a new one is filled in for the unit when absent.
    explicit SecureFormFixture(const char *served, std::optional<Configuration> edited = std::nullopt)
        : unit([served] {
            // The unit takes its options when it is constructed, so they are put together inside
            // the initialiser, before the constructor's body runs.
            sim::UnitOptions options;
            options.https = served != nullptr;
            if (served) options.certFile = certificateFile(served, ".crt");
            if (served) options.keyFile = certificateFile(served, ".key");
            return options;
        }()) {
        // Port 0 lets the system choose a free one; the number that start() returns is the one the
        // form and the pin checks use.
        port = unit.start(0);
        factory.add(QStringLiteral("HomeScreen"), [](ScreenContext &, ScreenArgs) { return new QObject; });
        QCoro::waitFor(services.configurations().loadConfigurations());
        // The edited record has to be in the list before the form opens on it, so that the save
        // replaces it and does not add a second one.
        if (edited) services.configurations().addConfiguration(*edited);
        navigator.setRoot(QStringLiteral("HomeScreen"), new QObject);
        form = new ConfigFormScreenState(factory.context(), edited);
        navigator.push(QStringLiteral("ConfigFormScreen"), form);
        if (!edited) {
            form->setName(QStringLiteral("Plant"));
            form->setUrl(QStringLiteral("127.0.0.1"));
            form->setUsername(QStringLiteral("admin"));
            form->setPassword(QStringLiteral("admin"));
        }
        // Port and scheme are set for an edited system too, which is how a stored record is moved
        // to the running unit.
        form->setPort(QString::number(port));
        form->setUseHttps(served != nullptr);
    }
    ~SecureFormFixture() {
        // A saved list is written a turn of the event loop later: that write lands before the
        // stores go.
        const qsizetype saved = services.configurations().configurations().size();
        // With nothing saved there is no write to wait for, and a test that refuses the
        // certificate ends without delay.
        if (saved > 0)
            (void)QTest::qWaitFor([&] {
                const auto list =
                    decodeConfigurations(platform.secureStore.value(store_keys::configurations));
                // Text that cannot be decoded yet counts as not written. Only the number of
                // records is compared, so an edit that keeps the number looks finished before its
                // write; a test that edits must wait for its own change.
                return list && list->size() == saved;
            });
        unit.stop();
    }

    // Each comparison adds 0 or 1, so dialogs of other kinds are not counted.
    int confirmsShown() const {
        int count = 0;
        for (const auto &shown : dialogs.shown()) count += shown.kind == QLatin1String("confirm");
        return count;
    }
    // Looks up the pin of the last record in the list. An empty list and a missing key both give
    // no pin, so callers can poll this while the write is still under way.
    std::optional<CertificatePin> storedPin() {
        const ConfigurationList &list = services.configurations().configurations();
        if (list.isEmpty()) return std::nullopt;
        const QString key = store_keys::certificatePinKey(list.last().id());
        if (!platform.secureStore.contains(key)) return std::nullopt;
        return CertificatePins::decode(platform.secureStore.value(key));
    }

    sim::UnitSimulator unit;
    int port = 0;
    testing::TestPlatform platform;
    Services services{platform.services(), [] {
                          Durations durations;
                          // Room for TLS handshakes on a loaded machine; nothing waits for these.
                          durations.validationRequestLimit = 10s;
                          durations.statusRequestLimit = 10s;
                          return durations;
                      }()};
    testing::FakeNavigator navigator;
    testing::FakeDialogPresenter dialogs;
    ScreenFactory factory{services, navigator, dialogs};
    // The pointer does not own the form and turns null when the form is deleted. Tests therefore
    // check it before they use the form again after a save.
    QPointer<ConfigFormScreenState> form;
};

TEST(ConfigFormCertificate, AnUnverifiedCertificateIsShownBeforeAnythingIsSent) {
    SecureFormFixture f("unit");
    f.dialogs.confirmAnswer = false;
    QCoro::waitFor(f.form->saveConfiguration());

    ASSERT_EQ(f.dialogs.shown().size(), 1);
    const auto &shown = f.dialogs.shown().first();
    EXPECT_EQ(shown.kind, QStringLiteral("confirm"));
    EXPECT_EQ(shown.title, f.services.tr(QStringLiteral("certificate_unverified_title")));
    EXPECT_TRUE(shown.text.contains(colonHex(certificateOf("unit").fingerprintSha256)));
    EXPECT_TRUE(shown.text.contains(QStringLiteral("localhost"))); // the subject
    // The dialog already shows the fingerprint, so the connection was made, yet the unit has
    // recorded no request: the credentials have not left the form.
    EXPECT_TRUE(f.unit.requests().empty());
    EXPECT_TRUE(f.services.configurations().configurations().isEmpty());
    ASSERT_TRUE(f.form);
    // A refusal must also end the saving state, or the form would stay busy after the dialog.
    EXPECT_FALSE(f.form->saving());
}

TEST(ConfigFormCertificate, AnAcceptedCertificateIsAskedAboutOnceAndPinnedWithTheSave) {
    SecureFormFixture f("unit");
    f.dialogs.confirmAnswer = true;
    // The form sends "admin" as its password while the unit now wants "other". The certificate is
    // accepted but the save fails, which leaves the form open for a second try.
    f.unit.setCredentials("admin", "other"); // the first try is refused by the unit
    QCoro::waitFor(f.form->saveConfiguration());
    ASSERT_TRUE(f.form);
    EXPECT_EQ(f.confirmsShown(), 1);
    EXPECT_FALSE(f.unit.requests().empty()); // checked against the accepted key
    EXPECT_TRUE(f.services.configurations().configurations().isEmpty());

    f.unit.setCredentials("admin", "admin");
    QCoro::waitFor(f.form->saveConfiguration());
    // The count covers both tries, so it stays at 1; a second question would make it 2.
    EXPECT_EQ(f.confirmsShown(), 1) << "the same key is not asked about again";
    ASSERT_EQ(f.services.configurations().configurations().size(), 1);
    // The pin may reach the store after the save has returned, so it is polled for before its
    // content is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.storedPin().has_value(); }));
    EXPECT_EQ(f.storedPin()->certificate, certificateOf("unit"));
    EXPECT_EQ(f.storedPin()->port, f.port);
}

TEST(ConfigFormCertificate, AVerifiedCertificateNeedsNoQuestionAndNoPin) {
    // The default TLS configuration is shared by the whole process, so it is put back at the end.
    // The checks in between are non-fatal on purpose of that order: a fatal one would return early
    // and leave the extra authority in place for later tests.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(QString::fromStdString(certificateFile("unit-ca", ".crt")));
    QSslConfiguration::setDefaultConfiguration(trusting);
    {
        // The inner block makes the fixture go before the old configuration returns, so all its
        // connections see the added authority.
        SecureFormFixture f("unit-signed");
        QCoro::waitFor(f.form->saveConfiguration());
        EXPECT_EQ(f.confirmsShown(), 0);
        EXPECT_EQ(f.services.configurations().configurations().size(), 1);
        EXPECT_FALSE(f.storedPin());
    }
    QSslConfiguration::setDefaultConfiguration(before);
}

TEST(ConfigFormCertificate, ASystemMovedElsewhereLeavesThePinOfItsOldPlaceBehind) {
    const Configuration stored({.id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"),
                                .name = QStringLiteral("Warehouse"),
                                .url = QStringLiteral("127.0.0.1"),
                                .port = 1,
                                .username = QStringLiteral("admin"),
                                .password = QStringLiteral("admin"),
                                .useHttps = true});
    SecureFormFixture f(nullptr, stored); // the port changed, to a unit over plain HTTP
    QCoro::waitFor(f.services.configurations().certificatePins().pin(stored, certificateOf("unit")));
    const QString key = store_keys::certificatePinKey(stored.id());
    // Makes sure the pin was really stored, since otherwise its absence after the save would prove
    // nothing.
    ASSERT_TRUE(f.platform.secureStore.contains(key));
    QCoro::waitFor(f.form->saveConfiguration());
    // Still one record, now with the unit's port in place of 1: the system was changed, not
    // copied.
    ASSERT_EQ(f.services.configurations().configurations().size(), 1);
    EXPECT_EQ(f.services.configurations().configurations().first().port(), f.port);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.platform.secureStore.contains(key); }));
    // The list's own write lands before the fixture goes.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The number of records is 1 before and after the edit, so the fixture's own wait cannot
        // tell the two apart. Looking for the new port in the stored text does: port 40123, say,
        // is found as "port":40123.
        return f.platform.secureStore.value(store_keys::configurations)
            .contains(QStringLiteral("\"port\":%1").arg(f.port));
    }));
}

} // namespace
} // namespace nubrela
