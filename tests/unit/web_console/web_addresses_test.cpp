/*
 * Checks the texts and paths derived from a unit's configuration: login and logout addresses, the
 * web server's authorization header, user agents and browser profile folders. It also checks which
 * link schemes count as external and how speech rate and pitch are scaled for the engine. Most
 * tests walk a table of inputs and exact expected results, with the case named in the trace. The
 * configurations come from a helper that fills in a host and port, except where the host itself is
 * under test.
 */
#include "app/features/console/web_view_addresses.h"
#include "app/platform/speech_dispatcher_service.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// Replaces only an empty host or a zero port, so a case can name just the fields it is about. For
// the same reason an empty host cannot be tested through this helper.
Configuration unit(Configuration::Fields fields) {
    if (fields.url.isEmpty()) fields.url = QStringLiteral("unit.local");
    if (fields.port == 0) fields.port = 8080;
    return Configuration(std::move(fields));
}

TEST(ConsoleAddresses, LoginAndLogoutForEveryOption) {
    struct Case {
        const char *name;
        Configuration config;
        const char *login;
        const char *logout;
    };
    // clang-format off
    const Case cases[] = {
        {"desktop over http, no view",
         unit({.username = QStringLiteral("admin"), .password = QStringLiteral("pw"), .useMobileUI = false}),
         "http://unit.local:8080/?username=admin&password=pw", "http://unit.local:8080/?logout=1"},
        {"mobile over https",
         unit({.username = QStringLiteral("admin"), .password = QStringLiteral("pw"), .useMobileUI = true, .useHttps = true}),
         "https://unit.local:8080/mobile/?username=admin&password=pw",
         "https://unit.local:8080/mobile/control.php?mobile=1&logout=1"},
        {"view when enabled and present",
         unit({.username = QStringLiteral("a"), .password = QStringLiteral("b"), .useMobileUI = false, .enableVisuale = true, .visuale = QStringLiteral("12")}),
         "http://unit.local:8080/?username=a&password=b&view=12", "http://unit.local:8080/?logout=1"},
        {"no view when enabled but empty",
         unit({.username = QStringLiteral("a"), .password = QStringLiteral("b"), .useMobileUI = false, .enableVisuale = true, .visuale = QStringLiteral("")}),
         "http://unit.local:8080/?username=a&password=b", "http://unit.local:8080/?logout=1"},
        {"no view when present but disabled",
         unit({.username = QStringLiteral("a"), .password = QStringLiteral("b"), .useMobileUI = false, .enableVisuale = false, .visuale = QStringLiteral("3")}),
         "http://unit.local:8080/?username=a&password=b", "http://unit.local:8080/?logout=1"},
        {"login encoded as URI components",
         unit({.username = QStringLiteral("op erator"), .password = QString::fromUtf8("a&b=c d\u00e8!*'()~"), .useMobileUI = false}),
         "http://unit.local:8080/?username=op%20erator&password=a%26b%3Dc%20d%C3%A8!*'()~",
         "http://unit.local:8080/?logout=1"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loginUriText(c.config), QString::fromUtf8(c.login));
        EXPECT_EQ(logoutUriText(c.config), QString::fromUtf8(c.logout));
        // Stops the test when there is no address, because the next check dereferences the result.
        ASSERT_TRUE(buildLoginUri(c.config));
        // An ampersand inside a value must stay encoded once the text has become a URL. The
        // password "a&b=c d..." has to remain a%26b, leaving one separator between username and
        // password; if it were decoded there would be two and the password would be cut at "a".
        EXPECT_EQ(buildLoginUri(c.config)->query(QUrl::FullyEncoded).count(QLatin1Char('&')),
                  QString::fromUtf8(c.login).count(QLatin1Char('&')));
        EXPECT_TRUE(buildLogoutUri(c.config));
    }
}

TEST(ConsoleAddresses, AHostThatIsNotAHostGivesNoAddress) {
    // Each text would change the address if pasted in front of the port: the part before @ would
    // be read as user info, the slash would begin a path, and :99 would bring a second port. The
    // empty one has no host at all.
    for (const char *host : {"evil.example@unit.local", "unit.local/path", "unit.local:99", ""}) {
        SCOPED_TRACE(host);
        // Built directly, since unit() would turn the empty host into unit.local and the case
        // would yield an address.
        const auto config = Configuration({.url = QString::fromUtf8(host),
                                           .port = 8080,
                                           .username = QStringLiteral("a"),
                                           .password = QStringLiteral("b")});
        EXPECT_FALSE(buildLoginUri(config));
        EXPECT_FALSE(buildLogoutUri(config));
    }
}

TEST(ConsoleAddresses, AuthorizationOnlyWhenTheWebServerAuthIsOn) {
    const auto off = unit({.enableWebServerAuth = false,
                           .webServerUsername = QStringLiteral("u"),
                           .webServerPassword = QStringLiteral("p")});
    // Stored credentials alone are not enough: with the switch off no header is sent.
    EXPECT_TRUE(webServerAuthHeaders(off).isEmpty());
    const auto on = unit({.enableWebServerAuth = true,
                          .webServerUsername = QStringLiteral("u"),
                          .webServerPassword = QString::fromUtf8("p\u00e8")});
    // The credentials are encoded as UTF-8 before Base64, so the è counts as the two bytes c3 a8.
    // A Latin-1 conversion would give the single byte e8 and a different header.
    const RequestHeaders expected{{"authorization", "Basic " + QByteArray("u:p\xc3\xa8").toBase64()}};
    EXPECT_EQ(webServerAuthHeaders(on), expected);
}

TEST(ConsoleAddresses, UserAgentsAndProfileFolders) {
    EXPECT_EQ(consoleUserAgent(true),
              QStringLiteral("Mozilla/5.0 (Linux; Android 10; Mobile) AppleWebKit/537.36 "
                             "(KHTML, like Gecko) Chrome/115.0.0.0 Mobile Safari/537.36 AppWebView"));
    EXPECT_EQ(consoleUserAgent(false),
              QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                             "(KHTML, like Gecko) Chrome/115.0.0.0 Safari/537.36 AppWebView"));
    EXPECT_EQ(browserProfileFolderName(true), QStringLiteral("WebView2_https"));
    EXPECT_EQ(browserProfileFolderName(false), QStringLiteral("WebView2_http"));
}

TEST(ConsoleAddresses, AProfileFolderPerSchemeHostAndPort) {
    struct Case {
        const char *host;
        int port;
        bool https;
        const char *path;
    };
    // clang-format off
    const Case cases[] = {
        {"192.168.1.20",  8443, true,  "WebView2_https/192.168.1.20_8443"},
        {"192.168.1.20",  8444, true,  "WebView2_https/192.168.1.20_8444"},
        {"Unit.Example",  80,   false, "WebView2_http/unit.example_80"},
        {"[fe80::1]",     443,  true,  "WebView2_https/fe80%3A%3A1_443"},
        {"../../etc",     80,   false, "WebView2_http/..%2F..%2Fetc_80"},
        {"a b\\c",      80,   false, "WebView2_http/a%20b%5Cc_80"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        const Configuration config({.url = QString::fromUtf8(c.host), .port = c.port, .useHttps = c.https});
        // The host is lower-cased, loses its IPv6 brackets and is percent-encoded, then joined to
        // the port with an underscore. Encoding the separators keeps it a single folder name:
        // "../../etc" becomes "..%2F..%2Fetc_80" and cannot climb out of the scheme's folder. Two
        // ports on one host get separate profiles.
        EXPECT_EQ(browserProfilePath(config), QString::fromUtf8(c.path));
    }
}

TEST(ExternalScheme, EverySchemeButTheBrowsersOwn) {
    struct Case {
        const char *uri;
        bool external;
    };
    // clang-format off
    const Case cases[] = {
        {"http://unit/", false},        {"HTTPS://unit/x", false}, {"file:///tmp/a", false},
        {"data:text/plain,hi", false},  {"javascript:void(0)", false}, {"about:blank", false},
        {"mailto:a@b.c", true},         {"TEL:+39000", true},      {"tel:+39000", true},
        {"ftp://unit/", true},          {"intent://x", true},      {"", true},
        {"relative/path", true},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        // The comparison ignores case, as HTTPS and TEL show. An address without a scheme, be it
        // empty or relative, counts as external too.
        EXPECT_EQ(isExternalScheme(QUrl(QString::fromUtf8(c.uri))), c.external);
    }
}

// Rate runs from 0 to 1 and is stretched onto -1 to 1, so 0.75 gives 2 * 0.75 - 1 = 0.5. Pitch
// runs from 0.5 to 2 with 1 as neutral, which one straight line cannot do: it would put 1 at about
// -0.33 instead of 0. Values outside the range are clamped first, so pitch 0.1 gives -1 and rate 7
// gives 1.
TEST(SpeechScales, ConsoleScaleOntoTheEngines) {
    struct Case {
        double rate, engineRate, pitch, enginePitch;
    };
    // clang-format off
    const Case cases[] = {
        {0.0, -1.0, 0.5, -1.0}, {0.5, 0.0, 1.0, 0.0}, {1.0, 1.0, 2.0, 1.0}, {0.75, 0.5, 0.1, -1.0}, {7.0, 1.0, 9.0, 1.0},
    };
    // clang-format on
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(SpeechDispatcherService::engineRate(c.rate), c.engineRate) << c.rate;
        EXPECT_DOUBLE_EQ(SpeechDispatcherService::enginePitch(c.pitch), c.enginePitch) << c.pitch;
    }
}

} // namespace
} // namespace nubrela
