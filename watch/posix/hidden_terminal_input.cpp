#include "watch/password_input.h"

#include <csignal>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace nubrela {
namespace {

// What the handlers need to give the terminal back: one reading at a time, set before they are.
termios g_shownSettings{};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kEndingSignals)]{};

void restoreAndEnd(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_shownSettings);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

HiddenTerminalInput::HiddenTerminalInput() {
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &g_shownSettings) != 0) return;
    struct sigaction action {};
    action.sa_handler = restoreAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        ::sigaction(kEndingSignals[i], &action, &g_previous[i]);
    termios hidden = g_shownSettings;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL; // the Enter that ends the line still moves the cursor on
    m_onTerminal = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) == 0;
    if (!m_onTerminal) {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    }
}

HiddenTerminalInput::~HiddenTerminalInput() {
    if (!m_onTerminal) return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_shownSettings);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
}

} // namespace nubrela
