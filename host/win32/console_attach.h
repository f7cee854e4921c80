#pragma once

namespace nubrela::host {

// A GUI program has no console: started from a command prompt it writes to that prompt, started
// under a debugger without one it opens its own, and started from a shortcut it has none.
void attachConsoleIfAny();

} // namespace nubrela::host
