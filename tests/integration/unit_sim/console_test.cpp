/*
 * Drives the simulated unit's web console over real HTTP: the login goes in the query, the session
 * comes back as a cookie, and later requests carry that cookie until a logout ends it. Small
 * helpers cut the cookie header down to what a client sends back and tell the console page from
 * other answers by one element. Each test starts a unit of its own, so no alerts, sessions or
 * request records pass between tests.
 */
#include <gtest/gtest.h>

#include "sim_client.h"

namespace nubrela::sim {
namespace {

using testing::fetch;

// Keeps the text before the first semicolon: "a=1; Path=/" gives "a=1", and a value without a
// semicolon is kept whole. The answer is dereferenced, so callers assert it first.
std::string sessionCookieOf(const httplib::Result &answer) {
    const std::string cookie = answer->get_header_value("Set-Cookie");
    return cookie.substr(0, cookie.find(';'));
}

bool isConsolePage(const std::string &html) {
    return html.find("id=\"speak\"") != std::string::npos;
}

TEST(Console, LogsInOnBothInterfacesAndOutAgain) {
    UnitSimulator unit;
    unit.start();
    unit.addAlert(nlohmann::ordered_json{{"device", "Door"}, {"state", "OPEN"}});

    struct Case {
        std::string login, logout, interfaceName;
    };
    // clang-format off
    const Case cases[] = {
        {"/?username=admin&password=admin&view=3", "/?logout=1", "desktop"},
        {"/mobile/?username=admin&password=admin&view=3", "/mobile/control.php?mobile=1&logout=1", "mobile"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.interfaceName);
        const auto page = fetch(unit.baseUrl(), c.login);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_TRUE(isConsolePage(page->body));
        EXPECT_NE(page->body.find("<span id=\"interface\">" + c.interfaceName + "</span>"),
                  std::string::npos);
        EXPECT_NE(page->body.find("<span id=\"view\">3</span>"), std::string::npos);
        EXPECT_NE(page->body.find("speechSynthesis.speak(utterance)"), std::string::npos);
        EXPECT_NE(page->body.find("new SpeechSynthesisUtterance(text)"), std::string::npos);
        EXPECT_NE(page->body.find("href=\"mailto:"), std::string::npos);
        EXPECT_NE(page->body.find("href=\"tel:"), std::string::npos);
        EXPECT_NE(page->body.find("window.open(OPENED_URL)"), std::string::npos);
        EXPECT_NE(page->body.find("\"Door\""), std::string::npos)
            << "alerts present at login are known to the page";

        const std::string cookie = sessionCookieOf(page);
        ASSERT_EQ(cookie.rfind("nbrsim_session=", 0), 0u);
        // This query carries no login, so the cookie alone must open the console.
        EXPECT_TRUE(isConsolePage(fetch(unit.baseUrl(), "/", {{"Cookie", cookie}})->body));

        const auto out = fetch(unit.baseUrl(), c.logout, {{"Cookie", cookie}});
        ASSERT_TRUE(out);
        EXPECT_NE(out->body.find("Logged out"), std::string::npos);
        EXPECT_FALSE(isConsolePage(fetch(unit.baseUrl(), "/", {{"Cookie", cookie}})->body))
            << "the session is gone";
    }

    const auto kinds = unit.requests();
    // Each pass sends four requests: login, page, logout, page again. The logins are therefore at
    // 0 and 4 and the logouts at 2 and 6. The size check ends the test before an index can run
    // past the end.
    ASSERT_GE(kinds.size(), 8u);
    EXPECT_EQ(kinds[0].kind, RequestKind::consoleLogin);
    EXPECT_EQ(kinds[2].kind, RequestKind::consoleLogout);
    EXPECT_EQ(kinds[6].kind, RequestKind::consoleLogout);
}

TEST(Console, RefusesAWrongLoginAndEscapesTheView) {
    UnitSimulator unit;
    unit.start();
    const auto refused = fetch(unit.baseUrl(), "/?username=admin&password=wrong");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(isConsolePage(refused->body));
    EXPECT_FALSE(refused->has_header("Set-Cookie"));
    EXPECT_NE(refused->body.find("login-error"), std::string::npos);

    // The view decodes to a script tag, which the page must show as escaped text and not take in
    // as an element.
    const auto page = fetch(unit.baseUrl(), "/?username=admin&password=admin&view=%3Cscript%3E");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<span id=\"view\">&lt;script&gt;</span>"), std::string::npos);

    // Sent without a login or cookie. With no alerts in the unit the list is empty, not absent.
    const auto polled = fetch(unit.baseUrl(), "/sim-console/alerts");
    ASSERT_TRUE(polled);
    EXPECT_EQ(polled->body, R"({"alerts":[]})");
}

} // namespace
} // namespace nubrela::sim
