// The form's checks and a unit's unverified certificate: the operator sees its fingerprint and
// subject before anything is sent, once, and the accepted certificate is pinned with the save.
#include "app/platform/store_keys.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/config_form_screen_state.h"
#include "app/screens/screen_factory.h"
#include "app/screens/testing/test_platform.h"
#include "app/service/certificate_decision.h"

#include "unit_simulator.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSslConfiguration>
#include <QTest>
#include <gtest/gtest.h>

namespace nubrela {
namespace {

using namespace std::chrono_literals;

std::string certificateFile(const char *name, const char *suffix) {
    return sim::defaultCertificateDir() + "/" + name + suffix;
}

PresentedCertificate certificateOf(const char *name) {
    const auto found = QSslCertificate::fromPath(QString::fromStdString(certificateFile(name, ".crt")));
    return found.isEmpty() ? PresentedCertificate{} : presentedCertificate(found.first());
}

struct SecureFormFixture {
    explicit SecureFormFixture(const char *served)
        : unit([served] {
            sim::UnitOptions options;
            options.https = true;
            options.certFile = certificateFile(served, ".crt");
            options.keyFile = certificateFile(served, ".key");
            return options;
        }()) {
        port = unit.start(0);
        factory.add(QStringLiteral("HomeScreen"), [](ScreenContext &, ScreenArgs) { return new QObject; });
        QCoro::waitFor(services.configurations().loadConfigurations());
        navigator.setRoot(QStringLiteral("HomeScreen"), new QObject);
        form = new ConfigFormScreenState(factory.context(), std::nullopt);
        navigator.push(QStringLiteral("ConfigFormScreen"), form);
        form->setName(QStringLiteral("Plant"));
        form->setUrl(QStringLiteral("127.0.0.1"));
        form->setPort(QString::number(port));
        form->setUsername(QStringLiteral("admin"));
        form->setPassword(QStringLiteral("admin"));
        form->setUseHttps(true);
    }
    ~SecureFormFixture() { unit.stop(); }

    int confirmsShown() const {
        int count = 0;
        for (const auto &shown : dialogs.shown()) count += shown.kind == QLatin1String("confirm");
        return count;
    }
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
                          durations.validationRequestLimit = 2'000ms;
                          durations.statusRequestLimit = 2'000ms;
                          return durations;
                      }()};
    testing::FakeNavigator navigator;
    testing::FakeDialogPresenter dialogs;
    ScreenFactory factory{services, navigator, dialogs};
    QPointer<ConfigFormScreenState> form;
};

TEST(ConfigFormCertificate, AnUnverifiedCertificateIsShownBeforeAnythingIsSent) {
    SecureFormFixture f("unit");
    f.dialogs.confirmAnswer = false;
    QCoro::waitFor(f.form->saveConfiguration());

    ASSERT_EQ(f.dialogs.shown().size(), 1);
    const auto &shown = f.dialogs.shown().first();
    EXPECT_EQ(shown.kind, "confirm");
    EXPECT_EQ(shown.title, f.services.tr(QStringLiteral("certificate_unverified_title")));
    EXPECT_TRUE(shown.text.contains(colonHex(certificateOf("unit").fingerprintSha256)));
    EXPECT_TRUE(shown.text.contains(QStringLiteral("localhost"))); // the subject
    EXPECT_TRUE(f.unit.requests().empty());
    EXPECT_TRUE(f.services.configurations().configurations().isEmpty());
    ASSERT_TRUE(f.form);
    EXPECT_FALSE(f.form->saving());
}

TEST(ConfigFormCertificate, AnAcceptedCertificateIsAskedAboutOnceAndPinnedWithTheSave) {
    SecureFormFixture f("unit");
    f.dialogs.confirmAnswer = true;
    f.unit.setCredentials("admin", "other"); // the first try is refused by the unit
    QCoro::waitFor(f.form->saveConfiguration());
    ASSERT_TRUE(f.form);
    EXPECT_EQ(f.confirmsShown(), 1);
    EXPECT_FALSE(f.unit.requests().empty()); // checked against the accepted key
    EXPECT_TRUE(f.services.configurations().configurations().isEmpty());

    f.unit.setCredentials("admin", "admin");
    QCoro::waitFor(f.form->saveConfiguration());
    EXPECT_EQ(f.confirmsShown(), 1) << "the same key is not asked about again";
    ASSERT_EQ(f.services.configurations().configurations().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.storedPin().has_value(); }));
    EXPECT_EQ(f.storedPin()->certificate, certificateOf("unit"));
    EXPECT_EQ(f.storedPin()->port, f.port);
}

TEST(ConfigFormCertificate, AVerifiedCertificateNeedsNoQuestionAndNoPin) {
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(QString::fromStdString(certificateFile("unit-ca", ".crt")));
    QSslConfiguration::setDefaultConfiguration(trusting);
    {
        SecureFormFixture f("unit-signed");
        QCoro::waitFor(f.form->saveConfiguration());
        EXPECT_EQ(f.confirmsShown(), 0);
        EXPECT_EQ(f.services.configurations().configurations().size(), 1);
        EXPECT_FALSE(f.storedPin());
    }
    QSslConfiguration::setDefaultConfiguration(before);
}

} // namespace
} // namespace nubrela
