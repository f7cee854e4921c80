/*
 * Turns the simulator's arguments into a CommandLine, or into an error text when one of them is
 * wrong. parseCommandLine walks the arguments once from left to right: it first fetches a value
 * for options that need one, then a chain of branches stores it. Options that describe a fault are
 * gathered in one local Fault through applyFaultSetting, which is copied into the result at the
 * end. usageText and demoAlert are independent of the parsing.
 */
#include "command_line.h"

#include "fault_settings.h"

namespace nubrela::sim {

std::string usageText() {
    // The defaults named here are plain text, so a changed default in CommandLine, such as port
    // 8480, has to be changed here as well.
    return R"(Usage: nubrela-unit-sim [OPTIONS]
A simulated control unit: the JSON web service, the web console and fault modes.

  --port N              TCP port (default 8480; 0 = any free port)
  --bind ADDR           address to listen on (default 127.0.0.1)
  --https               serve HTTPS with the build's self-signed certificate
  --cert FILE --key FILE  certificate and private key for --https
  --user U --password P   the unit's login (default admin / admin)
  --disabled            the status request answers "status" "0"
  --basic-auth USER:PASS  require HTTP Basic authentication
  --alerts N            start with N alerts
  --alert-every S       add one more alert every S seconds
Fault modes (for every request kind unless --fault-kind is given):
  --fault-kind KIND     base, status, alerts, consoleLogin, consoleLogout, consolePage, other
  --delay MS            wait before answering
  --never-answer        hold connections open without answering
  --status-code N       answer with this status code
  --body TEXT           answer with this body ...
  --content-type TYPE   ... and exactly this Content-Type ("" = none; default application/json)
  --redirect URL        answer 302 to URL ...
  --redirect-times N    ... this many times in a row (-1 = always; default 1)
  --reset               reset connections without answering
  --help                this text

When ready it prints "listening on URL". The control endpoint under /__sim/ changes it while it
runs, e.g. curl -X POST 'URL/__sim/alerts' -d '{"device":"Door","state":"OPEN"}'.
)";
}

// The number appears in the id, device and interface, so demoAlert(3) is Sensor 3 in Zone 3 and
// alerts can be told apart.
nlohmann::ordered_json demoAlert(int n) {
    const std::string number = std::to_string(n);
    nlohmann::ordered_json alert;
    alert["id"] = n;
    alert["device"] = "Sensor " + number;
    alert["interface"] = "Zone " + number;
    alert["state"] = "ALARM";
    alert["logType"] = "alarm";
    return alert; // the unit stamps "time" when the alert is added
}

CommandLineResult parseCommandLine(const std::vector<std::string> &arguments) {
    CommandLine line;
    Fault fault;
    bool faultGiven = false;
    // Leaves options empty, which is how a caller tells failure from success.
    auto fail = [](std::string error) { return CommandLineResult{std::nullopt, std::move(error)}; };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &option = arguments[i];
        // An option with a value has to be listed here and handled in the chain below; if it is
        // missing here, its branch sees an empty value and the real value is then read as an
        // option.
        const bool takesValue =
            option == "--port" || option == "--bind" || option == "--cert" || option == "--key" ||
            option == "--user" || option == "--password" || option == "--basic-auth" ||
            option == "--alerts" || option == "--alert-every" || option == "--fault-kind" ||
            option == "--delay" || option == "--status-code" || option == "--body" ||
            option == "--content-type" || option == "--redirect" || option == "--redirect-times";
        std::string value;
        if (takesValue) {
            if (i + 1 >= arguments.size()) return fail(option + " needs a value");
            // Advancing i consumes the value, whatever it looks like: --body --help sets the body
            // to --help.
            value = arguments[++i];
        }
        // Captures value by reference, so it sees what a branch below has stored there by the time
        // of the call. An error gets the option's name as a prefix.
        auto faultSetting = [&](const std::string &name) -> std::optional<std::string> {
            faultGiven = true;
            if (auto error = applyFaultSetting(fault, name, value)) return option + ": " + *error;
            return std::nullopt;
        };

        if (option == "--help" || option == "-h") {
            // Parsing goes on after --help, so a later wrong option still yields an error.
            line.help = true;
        } else if (option == "--port") {
            const auto port = parseInteger(value);
            if (!port || *port < 0 || *port > 65535) return fail("--port needs a port number (0-65535)");
            line.port = static_cast<int>(*port);
        } else if (option == "--bind") {
            line.unit.bindAddress = value;
        } else if (option == "--https") {
            line.unit.https = true;
        } else if (option == "--cert") {
            line.unit.certFile = value;
        } else if (option == "--key") {
            line.unit.keyFile = value;
        } else if (option == "--user") {
            line.unit.user = value;
        } else if (option == "--password") {
            line.unit.password = value;
        } else if (option == "--disabled") {
            line.unit.enabled = false;
        } else if (option == "--basic-auth") {
            const auto colon = value.find(':');
            if (colon == std::string::npos) return fail("--basic-auth needs USER:PASS");
            // Splits at the first colon, so a password may contain more of them: a:b:c gives user
            // a and password b:c.
            line.unit.basicAuth = std::make_pair(value.substr(0, colon), value.substr(colon + 1));
        } else if (option == "--alerts") {
            const auto count = parseInteger(value);
            if (!count || *count < 0 || *count > 100000) return fail("--alerts needs a count");
            line.alerts = static_cast<int>(*count);
        } else if (option == "--alert-every") {
            const auto seconds = parseInteger(value);
            if (!seconds || *seconds < 1 || *seconds > 86400)
                return fail("--alert-every needs a number of seconds (1 or more)");
            line.alertEverySeconds = static_cast<int>(*seconds);
        } else if (option == "--fault-kind") {
            // Stored without touching the fault, so --fault-kind alone leaves line.fault empty.
            line.faultKind = requestKindFromString(value);
            if (!line.faultKind) return fail("--fault-kind: unknown request kind \"" + value + "\"");
        } else if (option == "--delay" || option == "--status-code" || option == "--body" ||
                   option == "--content-type" || option == "--redirect" || option == "--redirect-times") {
            // The setting names differ from the option names; the last case needs no test because
            // the branch condition leaves just --redirect-times.
            const std::string name = option == "--delay"          ? "delay"
                                     : option == "--status-code"  ? "status"
                                     : option == "--body"         ? "body"
                                     : option == "--content-type" ? "contentType"
                                     : option == "--redirect"     ? "redirect"
                                                                  : "redirectTimes";
            if (auto error = faultSetting(name)) return fail(*error);
        } else if (option == "--never-answer") {
            // This flag takes no argument, so the value that faultSetting passes on is supplied
            // here.
            value = "1";
            if (auto error = faultSetting("never")) return fail(*error);
        } else if (option == "--reset") {
            value = "1";
            if (auto error = faultSetting("reset")) return fail(*error);
        } else {
            return fail("unknown option " + option + " (see --help)");
        }
    }
    // Compared after the loop because the two options may come in either order; the test is true
    // when exactly one is empty.
    if (line.unit.certFile.empty() != line.unit.keyFile.empty()) return fail("--cert and --key go together");
    if (faultGiven) line.fault = fault;
    return CommandLineResult{line, {}};
}

} // namespace nubrela::sim
