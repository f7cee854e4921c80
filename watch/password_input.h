#pragma once

#include <QString>

#include <iosfwd>
#include <optional>

namespace nubrela {

// While it lives, what is typed on the terminal of standard input is not shown; input that is not
// a terminal is left as it is. The terminal's own settings come back when it ends, and also when
// an interrupt, hang-up or termination ends the program while it is reading.
class HiddenTerminalInput {
public:
    HiddenTerminalInput();
    ~HiddenTerminalInput();
    HiddenTerminalInput(const HiddenTerminalInput &) = delete;
    HiddenTerminalInput &operator=(const HiddenTerminalInput &) = delete;

    bool onTerminal() const { return m_onTerminal; }

private:
    bool m_onTerminal = false;
};

// One line of a password: everything up to the line's end, spaces at either end included (a
// password may have them); nullopt when the input ends before anything was read.
std::optional<QString> readPasswordLine(std::istream &input);

} // namespace nubrela
