#include "host/win32/console_attach.h"

#include <windows.h>

#include <cstdio>
#include <io.h>

namespace nubrela::host {

namespace {
// Reopens a standard stream on the console; when that fails, the descriptor follows standard
// output instead, so nothing written is lost.
void reopen(FILE *stream, int descriptor) {
    FILE *reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) _dup2(_fileno(stdout), descriptor);
    setvbuf(stream, nullptr, _IONBF, 0);
}
} // namespace

void attachConsoleIfAny() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        reopen(stdout, 1);
        reopen(stderr, 2);
        return;
    }
    if (IsDebuggerPresent() && AllocConsole()) {
        reopen(stdout, 1);
        reopen(stderr, 2);
    }
}

} // namespace nubrela::host
