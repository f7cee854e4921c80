/*
 * Builds the simulator's HTML pages as strings, without reading or changing simulator state. The
 * page functions make a body and hand it to one shared wrapper, which adds the head and the style.
 * Text is escaped for the place it lands in: escapeHtml for markup, scriptSafeJson for values
 * inside the script element. The console page also carries a script that lists the alerts it was
 * made with silently, then polls /sim-console/alerts and speaks the ones it has not seen. That
 * script depends on two variables which consolePageHtml writes ahead of it and on the element ids
 * in the page body.
 */
#include "console_pages.h"

namespace nubrela::sim {
namespace {

// The title is escaped here, but the body goes in as finished markup, so callers must escape any
// text they put in it.
std::string document(const std::string &title, const std::string &body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           escapeHtml(title) +
           "</title>"
           "<style>body{font-family:sans-serif;margin:1.5em}button{margin:.2em}"
           "li{font-family:monospace}</style></head>\n<body>\n" +
           body + "\n</body></html>\n";
}

// JSON placed inside a <script> element must not be able to close it.
std::string scriptSafeJson(const nlohmann::ordered_json &value) {
    std::string text = value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
    std::string safe;
    for (const char c : text) {
        if (c == '<')
            safe += "\\u003c";
        else
            safe += c;
    }
    return safe;
}

// An alert counts as known by six of its fields together, so the same alert with a new state is
// spoken again, while an exact repeat is not. The initial alerts enter the known set before the
// first poll, which keeps them silent. A failed poll is swallowed, and the timer tries again a
// second later. The visible list is rebuilt from each answer, but known keys are not dropped, so
// an alert that goes and comes back unchanged stays silent.
constexpr const char *consoleScript = R"JS(
(function () {
  var known = new Set();
  function key(a) {
    return JSON.stringify([a.id, a.logType, a.device, a.interface, a.state, a.time]);
  }
  function value(id) { return document.getElementById(id).value; }
  function say(text) {
    var utterance = new SpeechSynthesisUtterance(text);
    utterance.lang = value('speech-lang');
    utterance.rate = parseFloat(value('speech-rate'));
    utterance.pitch = parseFloat(value('speech-pitch'));
    utterance.volume = parseFloat(value('speech-volume'));
    window.speechSynthesis.speak(utterance);
    document.getElementById('last-spoken').textContent = text;
  }
  function describe(a) {
    return 'Allarme ' + [a.device, a.interface, a.state].filter(function (p) {
      return p !== undefined && p !== null && p !== '';
    }).join(' ');
  }
  function show(alerts) {
    var list = document.getElementById('alerts');
    list.textContent = '';
    alerts.forEach(function (a) {
      var item = document.createElement('li');
      item.textContent = [a.time, a.device, a.interface, a.state, a.logType].join(' | ');
      list.appendChild(item);
    });
    document.getElementById('alert-count').textContent = String(alerts.length);
  }
  function poll() {
    fetch('/sim-console/alerts', {credentials: 'same-origin', cache: 'no-store'})
      .then(function (r) { return r.json(); })
      .then(function (answer) {
        var alerts = Array.isArray(answer.alerts) ? answer.alerts : [];
        show(alerts);
        alerts.forEach(function (a) {
          var k = key(a);
          if (!known.has(k)) { known.add(k); say(describe(a)); }
        });
      })
      .catch(function () {});
  }
  INITIAL_ALERTS.forEach(function (a) { known.add(key(a)); });
  show(INITIAL_ALERTS);
  document.getElementById('speak').addEventListener('click', function () {
    say(value('speech-text'));
  });
  document.getElementById('open-window').addEventListener('click', function () {
    window.open(OPENED_URL);
  });
  setInterval(poll, 1000);
})();
)JS";

} // namespace

// Both quote characters are covered too, so the result also fits inside a quoted attribute. It
// works byte by byte and leaves UTF-8 sequences intact. Text that is already escaped gets escaped
// again: "&lt;" becomes "&amp;lt;".
std::string escapeHtml(const std::string &text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string consolePageHtml(const ConsolePage &page) {
    const std::string interfaceName = page.mobile ? "mobile" : "desktop";
    const std::string logout = page.mobile ? "/mobile/control.php?mobile=1&logout=1" : "/?logout=1";
    const std::string opened = page.origin + "/sim-console/opened";
    std::string upperOpened = opened;
    if (upperOpened.rfind("https://", 0) == 0)
        upperOpened.replace(0, 5, "HTTPS");
    else if (upperOpened.rfind("http://", 0) == 0)
        upperOpened.replace(0, 4, "HTTP");

    std::string body;
    body += "<h1 id=\"title\">Control unit console</h1>\n";
    body += "<p>Interface: <span id=\"interface\">" + interfaceName + "</span>";
    // A view that was not given and one given as empty look the same on the page.
    body += " &middot; View: <span id=\"view\">" + escapeHtml(page.view.value_or("")) + "</span></p>\n";
    body += "<p>Alerts: <span id=\"alert-count\">0</span></p><ul id=\"alerts\"></ul>\n";
    body += "<p><input id=\"speech-text\" value=\"Prova sintesi vocale\">"
            " lang <input id=\"speech-lang\" value=\"it-IT\" size=\"6\">"
            " rate <input id=\"speech-rate\" value=\"1\" size=\"3\">"
            " pitch <input id=\"speech-pitch\" value=\"1\" size=\"3\">"
            " volume <input id=\"speech-volume\" value=\"1\" size=\"3\">"
            " <button id=\"speak\">Speak</button></p>\n";
    body += "<p>Last spoken: <span id=\"last-spoken\"></span></p>\n";
    body += "<p><a id=\"mail-link\" href=\"mailto:service@example.com\">Mail service</a>"
            " &middot; <a id=\"tel-link\" href=\"tel:+390000000000\">Call service</a>"
            " &middot; <a id=\"upper-link\" href=\"" +
            escapeHtml(upperOpened) +
            "\">Open here</a>"
            " &middot; <button id=\"open-window\">Open window</button></p>\n";
    body += "<p><a id=\"logout\" href=\"" + escapeHtml(logout) + "\">Log out</a></p>\n";

    // Started as an explicit array, because a default JSON value is null and the script's forEach
    // needs a list even when there are no alerts.
    nlohmann::ordered_json alerts = nlohmann::ordered_json::array();
    for (const auto &alert : page.alerts) alerts.push_back(alert);
    // The variables come first because the script runs as soon as it is read, and the whole
    // element comes last so that the ids it looks up already exist.
    body += "<script>\nvar INITIAL_ALERTS = " + scriptSafeJson(alerts) +
            ";\nvar OPENED_URL = " + scriptSafeJson(opened) + ";\n" + consoleScript + "</script>";
    return document("Console (" + interfaceName + ")", body);
}

// The form uses GET so that the fields come back as query parameters, which is where the request
// classification and the login check look for them. An empty error leaves the error paragraph out.
std::string loginPageHtml(bool mobile, const std::string &error) {
    const std::string action = mobile ? "/mobile/" : "/";
    std::string body = "<h1>Control unit login</h1>\n";
    if (!error.empty()) body += "<p id=\"login-error\">" + escapeHtml(error) + "</p>\n";
    body += "<form method=\"get\" action=\"" + action +
            "\">"
            "<input name=\"username\" placeholder=\"username\"> "
            "<input name=\"password\" type=\"password\" placeholder=\"password\"> "
            "<input name=\"view\" placeholder=\"view\"> "
            "<button type=\"submit\">Log in</button></form>";
    return document(mobile ? "Login (mobile)" : "Login", body);
}

std::string loggedOutPageHtml(bool mobile) {
    return document("Logged out", std::string("<h1 id=\"logged-out\">Logged out</h1>\n<p><a href=\"") +
                                      (mobile ? "/mobile/" : "/") + "\">Log in again</a></p>");
}

std::string basePageHtml() {
    return document("Control unit", "<h1>Control unit</h1>\n<p><a href=\"/\">Console</a></p>");
}

std::string openedPageHtml() {
    return document("Opened", "<h1 id=\"opened\">Opened</h1>");
}

std::string unauthorizedPageHtml() {
    return document("Unauthorized", "<h1>401 Unauthorized</h1>");
}

std::string notFoundPageHtml() {
    return document("Not found", "<h1>404 Not found</h1>");
}

} // namespace nubrela::sim
