/*
 * Builds GET requests and resolves redirect answers from plain values, with no socket involved,
 * and compares the exact bytes or the exact URL. The first test takes a URL and a header list
 * through httpGetRequest; the second takes a Location value through redirectTarget against one
 * current URL. Both walk a table and put the case name in the trace.
 */
#include "app/service/http_request_text.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

TEST(HttpRequestText, OneGetWithHostTheGivenHeadersAndClose) {
    struct Case {
        const char *name;
        QString url;
        // The request line and Host, which differ from case to case. The given headers,
        // Connection: close and the empty line are the same for all and are appended in the
        // expectation.
        QByteArray head;
    };
    // clang-format off
    const Case cases[] = {
        {"query kept as encoded", QStringLiteral("http://10.0.0.5:8080/?username=a&password=p%26w%3D%20!*'()~._-"),
         "GET /?username=a&password=p%26w%3D%20!*'()~._- HTTP/1.1\r\nHost: 10.0.0.5:8080\r\n"},
        {"no path", QStringLiteral("http://unit.example:81"), "GET / HTTP/1.1\r\nHost: unit.example:81\r\n"},
        {"query without a path", QStringLiteral("http://unit.example:81?a=1"),
         "GET /?a=1 HTTP/1.1\r\nHost: unit.example:81\r\n"},
        {"default port left out, fragment dropped", QStringLiteral("https://Unit.Example:443/x#top"),
         "GET /x HTTP/1.1\r\nHost: unit.example\r\n"},
        {"IPv6 literal", QStringLiteral("http://[::1]:8480/"), "GET / HTTP/1.1\r\nHost: [::1]:8480\r\n"},
    };
    // clang-format on
    const RequestHeaders headers{{"Accept", "application/json"}, {"authorization", "Basic d2ViOnNlY3JldA=="}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(httpGetRequest(QUrl(c.url), headers),
                  c.head + "Accept: application/json\r\nauthorization: Basic d2ViOnNlY3JldA==\r\nConnection: "
                           "close\r\n\r\n");
    }
}

TEST(HttpRequestText, RedirectTargets) {
    // The relative cases draw on this URL: "next" replaces "page?x=1" below /dir/, while
    // "//elsewhere:9/" takes over the https scheme and nothing else.
    const QUrl current(QStringLiteral("https://unit:8443/dir/page?x=1"));
    struct Case {
        const char *name;
        QByteArray location;
        // Empty when the location is to be refused: a scheme such as ftp or javascript, or text
        // that is no URL.
        std::optional<QString> want;
    };
    // clang-format off
    const Case cases[] = {
        {"absolute", "http://other:80/a?b=c", QStringLiteral("http://other:80/a?b=c")},
        {"absolute path", "/?nbr=status", QStringLiteral("https://unit:8443/?nbr=status")},
        {"relative path", "next", QStringLiteral("https://unit:8443/dir/next")},
        {"network path", "//elsewhere:9/", QStringLiteral("https://elsewhere:9/")},
        {"another scheme", "ftp://unit/file", std::nullopt},
        {"a script", "javascript:alert(1)", std::nullopt},
        {"does not parse", "http://[bad", std::nullopt},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = redirectTarget(current, c.location);
        // Leaves the test on a mismatch, so *c.want below is read only when it holds a value.
        ASSERT_EQ(target.has_value(), c.want.has_value());
        if (target) {
            EXPECT_EQ(target->toString(), *c.want);
        }
    }
}

} // namespace
} // namespace nubrela
