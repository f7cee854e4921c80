#pragma once

namespace nubrela::host {

// Where there is no graphics card (a virtual display, a remote desk), Mesa draws on the processor
// with one thread for every core. What this window draws between cycles is a blink step twice a
// second: waking every core for each small frame costs more than the frame itself. Fewer threads
// draw it for less; the operator's own LP_NUM_THREADS stays. Called before any drawing starts.
void limitSoftwareRasterizerThreads();

} // namespace nubrela::host
