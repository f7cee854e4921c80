// nubrela-unit-sim: a simulated control unit for trying Nubrela by hand and for scripts.

#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iostream>

#include "command_line.h"
#include "unit_simulator.h"

int main(int argc, char **argv) {
    using namespace nubrela::sim;
    const auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::cerr << "nubrela-unit-sim: " << parsed.error << "\n";
        return 2;
    }
    const CommandLine &line = *parsed.options;
    if (line.help) {
        std::cout << usageText();
        return 0;
    }

    // The signals are taken by sigtimedwait below; blocked before any thread starts, so that every
    // server thread inherits the mask and none of them is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    UnitSimulator unit(line.unit);
    int added = 0;
    for (; added < line.alerts; ++added) unit.addAlert(demoAlert(added + 1));
    if (line.fault) {
        if (line.faultKind)
            unit.setFault(*line.faultKind, *line.fault);
        else
            unit.setFaultForAll(*line.fault);
    }
    try {
        unit.start(line.port);
    } catch (const std::exception &error) {
        std::cerr << "nubrela-unit-sim: " << error.what() << "\n";
        return 1;
    }
    std::cout << "listening on " << unit.baseUrl() << std::endl;

    for (;;) {
        timespec wait{line.alertEverySeconds.value_or(3600), 0};
        const int signal = sigtimedwait(&stopSignals, nullptr, &wait);
        if (signal == SIGINT || signal == SIGTERM) break;
        if (signal < 0 && errno == EAGAIN && line.alertEverySeconds) unit.addAlert(demoAlert(++added));
    }
    unit.stop();
    return 0;
}
