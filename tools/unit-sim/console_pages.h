#pragma once

// The unit's web console: small self-contained HTML pages (no outside resources), enough for the
// embedded browser to log in, log out, follow links and speak through the page's speech interface.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nubrela::sim {

struct ConsolePage {
    bool mobile = false;
    std::optional<std::string> view;            // as the login asked for it
    std::vector<nlohmann::ordered_json> alerts; // present when the page was made: not spoken
    std::string origin;                         // "https://host:port" the browser used
};

std::string escapeHtml(const std::string &text);

std::string consolePageHtml(const ConsolePage &page);
std::string loginPageHtml(bool mobile, const std::string &error);
std::string loggedOutPageHtml(bool mobile);
std::string basePageHtml();
std::string openedPageHtml();
std::string unauthorizedPageHtml();
std::string notFoundPageHtml();

} // namespace nubrela::sim
