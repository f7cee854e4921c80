/*
 * Follows a unit's configuration to the addresses that are requested from it. encodeUriComponent
 * escapes the user name and password, the ...UriText functions assemble the text, and the build...
 * functions parse that text and return nothing if the result is not the unit that was configured.
 * The tests take these stages in the same order.
 */
#include "app/service/unit_addresses.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// The name is fixed, as no test here depends on it; user and password are the unit's own login,
// sent in the query.
Configuration unit(QString url, qint64 port, QString user, QString password, bool https = false) {
    Configuration::Fields fields;
    fields.name = QStringLiteral("Plant");
    fields.url = std::move(url);
    fields.port = port;
    fields.username = std::move(user);
    fields.password = std::move(password);
    fields.useHttps = https;
    return Configuration(fields);
}

// Characters outside ASCII are escaped byte by byte in UTF-8. The four-byte character is two
// UTF-16 units in a QString, and these must be encoded together to give F0 9F 94 92.
TEST(UnitAddresses, EncodesEveryByteButTheUnreserved) {
    struct Case {
        const char *name;
        QString in;
        QByteArray want;
    };
    // clang-format off
    const Case cases[] = {
        {"unreserved kept", QStringLiteral("Az09-_.!~*'()"), "Az09-_.!~*'()"},
        {"space", QStringLiteral("a b"), "a%20b"},
        {"query delimiters", QStringLiteral("&=?#+/%"), "%26%3D%3F%23%2B%2F%25"},
        {"accented letter as UTF-8 bytes", QString::fromUtf8("è"), "%C3%A8"},
        {"four-byte character", QString::fromUtf8("\xF0\x9F\x94\x92"), "%F0%9F%94%92"},
        {"empty", QString(), ""},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeUriComponent(c.in), c.want);
    }
}

// The password holds "&", "=", a space and an accented letter. Left unescaped, the first of them
// would end the parameter and start another.
TEST(UnitAddresses, AssemblesTheThreeRequests) {
    const auto config =
        unit(QStringLiteral("192.168.1.20"), 8080, QStringLiteral("admin"), QStringLiteral("p&w=d è"));
    EXPECT_EQ(baseUriText(config), QStringLiteral("http://192.168.1.20:8080/"));
    EXPECT_EQ(
        nbrStatusUriText(config),
        QStringLiteral(
            "http://192.168.1.20:8080/?username=admin&password=p%26w%3Dd%20%C3%A8&nbr=status&format=json"));
    EXPECT_EQ(
        getAlertUriText(config),
        QStringLiteral(
            "http://192.168.1.20:8080/?username=admin&password=p%26w%3Dd%20%C3%A8&getAlert=10&format=json"));
    // The port is written out even where it is the default of the scheme, as 443 is for https.
    EXPECT_EQ(baseUriText(unit(QStringLiteral("unit.example"), 443, {}, {}, true)),
              QStringLiteral("https://unit.example:443/"));

    const auto status = buildNbrStatusUri(config);
    // An ASSERT, because the value is dereferenced next.
    ASSERT_TRUE(status);
    // What goes on the wire keeps the encoding exactly: four parameters, the password in one.
    EXPECT_EQ(
        status->toEncoded(),
        QByteArray(
            "http://192.168.1.20:8080/?username=admin&password=p%26w%3Dd%20%C3%A8&nbr=status&format=json"));
}

TEST(UnitAddresses, AnAddressThatDoesNotParseAsTheUnitIsRefused) {
    struct Case {
        const char *name;
        QString url;
        // Wider than a port, so that -1 and 70000 can reach the check at all.
        qint64 port;
        bool parses;
    };
    // clang-format off
    const Case cases[] = {
        {"host name", QStringLiteral("unit.example"), 80, true},
        {"upper-case host", QStringLiteral("Unit.Example"), 80, true},
        {"IPv4", QStringLiteral("10.0.0.1"), 65535, true},
        {"IPv6 in brackets", QStringLiteral("[::1]"), 8443, true},
        {"space in host", QStringLiteral("unit example"), 80, false},
        {"empty host", QString(), 80, false},
        {"port out of range", QStringLiteral("unit.example"), 70000, false},
        {"negative port", QStringLiteral("unit.example"), -1, false},
        {"user info smuggled in", QStringLiteral("evil.example@unit.example"), 80, false},
        {"path smuggled in", QStringLiteral("unit.example/x"), 80, false},
        {"port smuggled in", QStringLiteral("unit.example:81"), 80, false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto config = unit(c.url, c.port, QStringLiteral("u"), QStringLiteral("p"));
        // All three builders must agree, so that no request goes out to an address another one
        // refuses.
        EXPECT_EQ(buildBaseUri(config).has_value(), c.parses);
        EXPECT_EQ(buildNbrStatusUri(config).has_value(), c.parses);
        EXPECT_EQ(buildGetAlertUri(config).has_value(), c.parses);
    }
}

} // namespace
} // namespace nubrela
