/*
 * Checks which header fields a configuration leads to: an Accept field in each case, and a Basic
 * authorization field built from the web server's user name and password when that login is
 * switched on.
 */
#include "app/service/request_headers.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

Configuration withAuth(bool enabled, QString user, QString password) {
    Configuration::Fields fields;
    fields.name = QStringLiteral("Plant");
    fields.url = QStringLiteral("unit");
    fields.port = 80;
    fields.enableWebServerAuth = enabled;
    fields.webServerUsername = std::move(user);
    fields.webServerPassword = std::move(password);
    return Configuration(fields);
}

// The first configuration holds credentials too, so it is the switch and not an empty name that
// keeps them out of the request.
TEST(RequestHeaders, AcceptAlwaysAuthorizationOnlyWhenSwitchedOn) {
    EXPECT_EQ(requestHeaders(withAuth(false, QStringLiteral("web"), QStringLiteral("secret")), kAcceptAny),
              (RequestHeaders{{"Accept", "*/*"}}));
    EXPECT_EQ(requestHeadersForConfig(withAuth(true, QStringLiteral("web"), QStringLiteral("secret"))),
              (RequestHeaders{{"Accept", "application/json"}, {"authorization", "Basic d2ViOnNlY3JldA=="}}));
}

// Base64 pads up to a multiple of three bytes: "ab:c" has four and ends in "==", "u:a:b" has five
// and ends in "=". With both parts empty the colon remains and gives "Og==".
TEST(RequestHeaders, BasicCredentialsAreUtf8AndPadded) {
    struct Case {
        const char *name;
        QString user, password;
        QByteArray want;
    };
    // clang-format off
    const Case cases[] = {
        {"both empty", {}, {}, "Basic Og=="},
        {"padding of one", QStringLiteral("ab"), QStringLiteral("c"), "Basic YWI6Yw=="},
        {"accented letter as UTF-8", QString::fromUtf8("è"), QStringLiteral("x"), "Basic w6g6eA=="},
        {"colon in the password kept", QStringLiteral("u"), QStringLiteral("a:b"), "Basic dTphOmI="},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(basicAuthorization(c.user, c.password), c.want);
    }
}

} // namespace
} // namespace nubrela
